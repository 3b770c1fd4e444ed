// Time from exec to the first presented frame of the viewer opening a model file, against the
// model's import alone plus the viewer's first frame on the default scene: opening a model
// should cost no more than the two together. A large model also draws longer than the default
// village, so the same model as a scene folder is timed too, against the import plus that.
// Starts alternate, each with an Xvfb of its own; a frame is on screen once the sky's clear
// colour is.
//
// With --vs-f3d, the same file drawn to a picture of the same size by the viewer (--output)
// and by f3d (--output, on an Xvfb of its own), from exec to the written picture, starts
// alternating; the median of each and their ratio.
//
//   bench_model_first_frame [--runs N] [--vs-f3d] MODEL...
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/model_scene.h"
#include "bench/figures.h"
#include "tests/e2e/viewer_harness.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDefaultRuns = 5;
constexpr double kPollSeconds = 0.001;
constexpr double kTimeoutSeconds = 120.0;
constexpr int kClearPixels = 64;  // of the clear colour: the sky shows in a drawn frame

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Seconds from exec to the first drawn frame of the viewer, with `args`; the default scene is
// in its program folder when `withScene`. Negative on failure.
double firstFrame(const std::vector<std::string>& args, bool withScene = false) {
  PrivateDisplay display;
  TempDir folder;
  if (!display.ok()) return -1;
  if (withScene) copyDefaultScene(folder.path());
  ViewerLaunch launch;
  launch.args = args;
  ViewerProcess viewer(display, folder.path(), launch);
  if (!viewer.waitForWindow(kTimeoutSeconds, kPollSeconds)) return -1;
  const double deadline = viewer.startedAt() + kTimeoutSeconds;
  while (steadySeconds() < deadline && viewer.running()) {
    const RgbImage image = viewer.grab();
    const int total = image.width * image.height;
    if (total > 0 && total - image.countDifferent(kClearColour) >= kClearPixels)
      return steadySeconds() - viewer.startedAt();
    sleepSeconds(kPollSeconds);
  }
  std::fprintf(stderr, "bench_model_first_frame: no frame\n%s", viewer.stderrText().c_str());
  return -1;
}

// Seconds of one import of `model` in a fresh process, as the viewer pays for it at start-up:
// loading the importer module (and assimp with it) and the import, through the viewer's own
// model source. Negative when the import fails.
double importSeconds(const std::string& model) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    const auto start = std::chrono::steady_clock::now();
    SceneSource source = modelScene(model, fs::path(IMPORT_MODULE).parent_path().string());
    std::string problem;
    OpenProgress progress;
    const bool ok = source.open(
        problem, [](const std::string&) {}, progress);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!ok) std::fprintf(stderr, "bench_model_first_frame: %s\n", problem.c_str());
    const double seconds = ok ? took.count() : -1;
    const bool sent = write(pipeEnds[1], &seconds, sizeof seconds) == sizeof seconds;
    _exit(sent ? 0 : 1);
  }
  close(pipeEnds[1]);
  double seconds = -1;
  if (read(pipeEnds[0], &seconds, sizeof seconds) != sizeof seconds) seconds = -1;
  close(pipeEnds[0]);
  waitpid(child, nullptr, 0);
  return seconds;
}

// The model written as a scene folder by texcoord-scene import.
bool writeSceneFolder(const std::string& model, const std::string& folder) {
  const std::string command =
      std::string(TOOL_BINARY) + " import '" + model + "' '" + folder + "' --force >/dev/null";
  if (std::system(command.c_str()) == 0) return true;
  std::fprintf(stderr, "bench_model_first_frame: cannot import %s\n", model.c_str());
  return false;
}

bool measureModel(const std::string& model, int runs) {
  std::string name = fs::path(model).filename().string();
  std::replace(name.begin(), name.end(), '.', '_');
  TempDir scene;
  if (!writeSceneFolder(model, scene.path())) return false;
  // One of each unmeasured, so the binary, the module, the model and assimp are in the cache.
  firstFrame({}, true);
  firstFrame({model});
  firstFrame({scene.path()});
  std::vector<double> imports, defaults, models, folders, ratios, folderRatios;
  for (int r = 0; r < runs; ++r) {
    const double imported = importSeconds(model);
    const double plain = firstFrame({}, true);
    const double opened = firstFrame({model});
    const double folder = firstFrame({scene.path()});
    if (imported < 0 || plain < 0 || opened < 0 || folder < 0) return false;
    imports.push_back(imported);
    defaults.push_back(plain);
    models.push_back(opened);
    folders.push_back(folder);
    ratios.push_back(opened / (imported + plain));
    folderRatios.push_back(opened / (imported + folder));
  }
  printFigure("model_import_" + name, median(imports) * 1e3, "ms");
  printFigure("model_first_frame_default_" + name, median(defaults) * 1e3, "ms");
  printFigure("model_first_frame_folder_" + name, median(folders) * 1e3, "ms");
  printFigure("model_first_frame_" + name, median(models) * 1e3, "ms");
  printRatio("model_first_frame_vs_import_plus_default_" + name, median(ratios));
  printRatio("model_first_frame_vs_import_plus_folder_" + name, median(folderRatios));
  return true;
}

// Seconds from exec to the end of `args` (run with `display` as DISPLAY, or none when empty,
// and a home of its own); negative when it fails.
double runSeconds(const std::vector<std::string>& args, const std::string& display) {
  TempDir home;
  const double start = steadySeconds();
  const pid_t pid = fork();
  if (pid == 0) {
    if (display.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", display.c_str(), 1);
    setenv("HOME", home.path().c_str(), 1);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return steadySeconds() - start;
}

constexpr const char* kPictureSize = "640x480";
constexpr const char* kF3dResolution = "--resolution=640,480";

bool measureAgainstF3d(const std::string& model, int runs) {
  std::string name = fs::path(model).filename().string();
  std::replace(name.begin(), name.end(), '.', '_');
  PrivateDisplay display;
  TempDir out;
  if (!display.ok()) return false;
  const std::vector<std::string> ours = {VIEWER_BINARY,        "--size", kPictureSize, "--output",
                                         out.file("ours.png"), model};
  const std::vector<std::string> theirs = {"f3d", kF3dResolution, "--output=" + out.file("f3d.png"),
                                           model};
  // One of each unmeasured, so both programs and the file are in the cache.
  if (runSeconds(ours, "") < 0 || runSeconds(theirs, display.name()) < 0) {
    std::fprintf(stderr, "bench_model_first_frame: %s: a picture was not made\n", model.c_str());
    return false;
  }
  std::vector<double> viewer, f3d;
  for (int r = 0; r < runs; ++r) {
    viewer.push_back(runSeconds(ours, ""));
    f3d.push_back(runSeconds(theirs, display.name()));
    if (viewer.back() < 0 || f3d.back() < 0) return false;
  }
  printFigure("model_first_frame_viewer_" + name, median(viewer) * 1e3, "ms");
  printFigure("model_first_frame_f3d_" + name, median(f3d) * 1e3, "ms");
  printRatio("model_first_frame_vs_f3d_" + name, median(viewer) / median(f3d));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = kDefaultRuns;
  bool againstF3d = false;
  std::vector<std::string> models;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--vs-f3d") == 0)
      againstF3d = true;
    else
      models.push_back(argv[i]);
  }
  if (models.empty()) {
    std::fprintf(stderr, "usage: bench_model_first_frame [--runs N] [--vs-f3d] MODEL...\n");
    return 2;
  }
  for (const std::string& model : models)
    if (!(againstF3d ? measureAgainstF3d(model, runs) : measureModel(model, runs))) return 1;
  return 0;
}
