// Time from exec to the first presented frame of the real viewer against the least GL client
// that shows the same scene (bench_bare_client), measured from outside: each start gets an Xvfb
// of its own, and its window is grabbed until the clear colour shows, which only a swapped
// frame puts there (before it the window holds no GL pixels). Starts of the two alternate in
// pairs, so both see the same load from the rest of the machine. A third start per round runs
// the viewer's measuring build, whose marks say where the viewer's time goes.
//
// usage: bench_first_frame [--runs N] [--viewer PROGRAM] [--bare PROGRAM] [NAME=]SCENE_DIR...
// Each folder holds a complete scene; its figures are named after NAME, by default after its
// size. --viewer and --bare put other programs in the two places of each pair, such as two
// builds of the viewer to compare.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "bench/figures.h"
#include "tests/e2e/viewer_harness.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDefaultRuns = 15;
constexpr double kPollSeconds = 0.001;
constexpr double kTimeoutSeconds = 60.0;
// Pixels of the clear colour that mark a drawn frame: the sky above the start camera.
constexpr int kClearPixels = 64;

constexpr const char* kSceneFiles[] = {"Vertices.sng",  "Normals.sng",   "Colors.sng",
                                       "TexCoords.sng", "TextureId.sng", "wall.tga",
                                       "ground.tga",    "roof.tga"};

// Start-up phases in the order the measuring builds mark their ends. "main" is measured from
// exec; "presented", the last, from the end of the first swap to the frame seen on screen.
using Phases = std::vector<const char*>;
const Phases kViewerPhases = {
    "main",         "display",     "window",        "pixel_format", "context",  "show",
    "fixed_state",  "readout",     "wall.tga",      "ground.tga",   "roof.tga", "scene",
    "frame_events", "frame_scene", "frame_readout", "frame_swap",   "presented"};
// The bare client's phases, under the names of the viewer's that do the same.
const Phases kBarePhases = {"main",  "display",     "pixel_format", "context",
                            "scene", "frame_scene", "frame_swap",   "presented"};

// Hard links, so a large scene costs no copy and stays in the page cache; a copy where links
// cannot be made.
bool linkInto(const fs::path& from, const fs::path& to) {
  std::error_code err;
  fs::create_hard_link(from, to, err);
  if (err) fs::copy_file(from, to, err);
  if (err) {
    std::fprintf(stderr, "bench_first_frame: cannot put %s in %s: %s\n", from.c_str(),
                 to.parent_path().c_str(), err.message().c_str());
    return false;
  }
  return true;
}

struct StartTimes {
  double window = -1;  // exec to the window mapped
  double frame = -1;   // exec to the first drawn frame on screen; negative on failure
  std::map<std::string, double> marks;  // the measuring build's phase ends, from exec
};

void readMarks(const std::string& stderrPath, double startedAt, StartTimes& times) {
  std::ifstream in(stderrPath);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string word, phase;
    double seconds = 0;
    if (fields >> word >> phase >> seconds && word == "mark")
      times.marks[phase] = seconds - startedAt;
  }
}

// One start of `program` in a program folder of its own beside the scene, on a fresh Xvfb.
// `cache` is the viewer's cache folder; empty gives the start a new, empty one.
StartTimes startTimes(const std::string& program, const std::string& scene,
                      const std::string& cache = {}) {
  StartTimes times;
  PrivateDisplay display;
  TempDir folder;
  if (!display.ok()) return times;
  for (const char* name : kSceneFiles)
    if (!linkInto(fs::path(scene) / name, fs::path(folder.path()) / name)) return times;
  const fs::path binary = fs::path(folder.path()) / fs::path(program).filename();
  if (!linkInto(program, binary)) return times;

  ViewerLaunch launch;
  if (!cache.empty()) launch.env = {{"XDG_CACHE_HOME", cache}};
  ViewerProcess viewer(display, folder.path(), binary.string(), launch);
  if (!viewer.waitForWindow(kTimeoutSeconds, kPollSeconds)) {
    std::fprintf(stderr, "bench_first_frame: no window from %s for %s\n%s", program.c_str(),
                 scene.c_str(), viewer.stderrText().c_str());
    return times;
  }
  times.window = steadySeconds() - viewer.startedAt();
  const double deadline = viewer.startedAt() + kTimeoutSeconds;
  while (steadySeconds() < deadline && viewer.running()) {
    const RgbImage image = viewer.grab();
    const int total = image.width * image.height;
    if (total > 0 && total - image.countDifferent(kClearColour) >= kClearPixels) {
      times.frame = steadySeconds() - viewer.startedAt();
      readMarks(folder.file("viewer.stderr"), viewer.startedAt(), times);
      return times;
    }
    sleepSeconds(kPollSeconds);
  }
  std::fprintf(stderr, "bench_first_frame: no frame drawn by %s for %s\n%s", program.c_str(),
               scene.c_str(), viewer.stderrText().c_str());
  return times;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// When phase `p` of one start ended, from exec: its mark, or for the last the frame on screen.
bool phaseEnd(const StartTimes& t, const Phases& phases, size_t p, double& end) {
  if (p + 1 == phases.size()) {
    end = t.frame;
    return true;
  }
  const auto mark = t.marks.find(phases[p]);
  if (mark == t.marks.end()) return false;
  end = mark->second;
  return true;
}

// Each phase's own length, the median over a measuring build's starts, as PREFIX_PHASE.
void printPhases(const std::string& prefix, const Phases& phases,
                 const std::vector<StartTimes>& traced) {
  for (size_t p = 0; p < phases.size(); ++p) {
    std::vector<double> lengths;
    for (const StartTimes& t : traced) {
      double begin = 0, end = 0;
      if (phaseEnd(t, phases, p, end) && (p == 0 || phaseEnd(t, phases, p - 1, begin)))
        lengths.push_back(end - begin);
    }
    if (!lengths.empty()) printFigure(prefix + "_" + phases[p], median(lengths) * 1e3, "ms");
  }
}

void printSpread(const std::string& name, const std::vector<double>& ratios) {
  const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
  std::ostringstream spread;
  spread.precision(3);
  spread << ratios.size() << " pairs, ratios " << *low << " to " << *high;
  printInfo("first_frame_pairs_" + name, spread.str());
}

struct Programs {
  std::string viewer = VIEWER_BINARY;
  std::string bare = BARE_CLIENT;
  std::string traced = TRACED_VIEWER;
  std::string tracedBare = TRACED_BARE_CLIENT;
};

// `runs` rounds of the viewer and the bare client, in turn first, then the two measuring
// builds, then the viewer once more with nothing kept in its cache; false when any start failed.
bool measureScene(const Programs& programs, const std::string& name, const std::string& scene,
                  int runs) {
  printInfo("first_frame_scene_" + name, std::to_string(sceneVertices(scene)) + " vertices");
  // The viewer's cache as a user's is after the first start: its textures kept.
  TempDir cache;
  // One start of each unmeasured, so the binaries and the scene are in the page cache.
  startTimes(programs.viewer, scene, cache.path());
  startTimes(programs.bare, scene);
  std::vector<double> windows, frames, bareFrames, ratios, coldFrames, coldRatios;
  std::vector<StartTimes> traced, tracedBare;
  for (int r = 0; r < runs; ++r) {
    StartTimes viewer, bare;
    if (r % 2 == 0) viewer = startTimes(programs.viewer, scene, cache.path());
    bare = startTimes(programs.bare, scene);
    if (r % 2 == 1) viewer = startTimes(programs.viewer, scene, cache.path());
    const StartTimes marked = startTimes(programs.traced, scene, cache.path());
    const StartTimes markedBare = startTimes(programs.tracedBare, scene);
    const StartTimes cold = startTimes(programs.viewer, scene);
    if (viewer.frame < 0 || bare.frame < 0 || marked.frame < 0 || markedBare.frame < 0 ||
        cold.frame < 0)
      return false;
    windows.push_back(viewer.window);
    frames.push_back(viewer.frame);
    bareFrames.push_back(bare.frame);
    ratios.push_back(viewer.frame / bare.frame);
    coldFrames.push_back(cold.frame);
    coldRatios.push_back(cold.frame / bare.frame);
    traced.push_back(marked);
    tracedBare.push_back(markedBare);
  }
  printFigure("first_window_" + name, median(windows) * 1e3, "ms");
  printFigure("first_frame_" + name, median(frames) * 1e3, "ms");
  printFigure("first_frame_bare_" + name, median(bareFrames) * 1e3, "ms");
  printSpread(name, ratios);
  printRatio("first_frame_vs_bare_" + name, median(ratios));
  // The first start on a machine, or after a driver update: every texture compressed anew.
  printFigure("first_frame_cold_" + name, median(coldFrames) * 1e3, "ms");
  char cold[32];
  std::snprintf(cold, sizeof cold, "%.3f", median(coldRatios));
  printInfo("first_frame_cold_vs_bare_" + name, cold);
  printPhases("startup_" + name, kViewerPhases, traced);
  printPhases("startup_bare_" + name, kBarePhases, tracedBare);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = kDefaultRuns;
  Programs programs;
  std::vector<std::pair<std::string, std::string>> scenes;  // name, folder
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--viewer") == 0 && i + 1 < argc) {
      programs.viewer = argv[++i];
    } else if (std::strcmp(argv[i], "--bare") == 0 && i + 1 < argc) {
      programs.bare = argv[++i];
    } else {
      const std::string arg = argv[i];
      const size_t eq = arg.find('=');
      if (eq == std::string::npos)
        scenes.emplace_back(sizeLabel(sceneVertices(arg)), arg);
      else
        scenes.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
    }
  }
  if (scenes.empty()) {
    std::fprintf(stderr,
                 "usage: bench_first_frame [--runs N] [--viewer PROGRAM] [--bare PROGRAM] "
                 "[NAME=]SCENE_DIR...\n");
    return 2;
  }
  int failures = 0;
  for (const auto& [name, scene] : scenes) {
    if (!measureScene(programs, name, scene, runs)) {
      std::fprintf(stderr, "bench_first_frame: a start failed for %s\n", scene.c_str());
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
