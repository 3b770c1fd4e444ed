// Time from exec to the first presented frame of the real viewer, measured from outside: the
// viewer runs unchanged under a private Xvfb, and the window is grabbed until the clear colour
// shows, which only a swapped frame puts there (before it the window holds no GL pixels).
//
// usage: bench_first_frame [--runs N] [NAME=]SCENE_DIR...
// Each folder holds a complete scene; its figure is first_frame_NAME, by default named after
// its size.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "bench/figures.h"
#include "tests/e2e/viewer_harness.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDefaultRuns = 5;
constexpr double kPollSeconds = 0.001;
constexpr double kTimeoutSeconds = 60.0;
// Pixels of the clear colour that mark a drawn frame: the sky above the start camera.
constexpr int kClearPixels = 64;

constexpr const char* kSceneFiles[] = {"Vertices.sng", "Normals.sng", "Colors.sng",
                                       "TexCoords.sng", "TextureId.sng", "wall.tga",
                                       "ground.tga", "roof.tga"};

// Puts the scene beside the viewer: hard links, so a large scene costs no copy and stays in
// the page cache; a copy where links cannot be made.
bool linkScene(const std::string& from, const std::string& to) {
  for (const char* name : kSceneFiles) {
    std::error_code err;
    fs::create_hard_link(fs::path(from) / name, fs::path(to) / name, err);
    if (err) fs::copy_file(fs::path(from) / name, fs::path(to) / name, err);
    if (err) {
      std::fprintf(stderr, "bench_first_frame: cannot put %s beside the viewer: %s\n", name,
                   err.message().c_str());
      return false;
    }
  }
  return true;
}

struct StartTimes {
  double window = -1;  // exec to the window mapped
  double frame = -1;   // exec to the first drawn frame on screen; negative on failure
};

StartTimes startTimes(PrivateDisplay& display, const std::string& scene) {
  StartTimes times;
  TempDir folder;
  if (!linkScene(scene, folder.path())) return times;
  ViewerProcess viewer(display, folder.path());
  if (!viewer.waitForWindow(kTimeoutSeconds, kPollSeconds)) {
    std::fprintf(stderr, "bench_first_frame: no window for %s\n%s", scene.c_str(),
                 viewer.stderrText().c_str());
    return times;
  }
  times.window = steadySeconds() - viewer.startedAt();
  const double deadline = viewer.startedAt() + kTimeoutSeconds;
  while (steadySeconds() < deadline && viewer.running()) {
    const RgbImage image = viewer.grab();
    const int total = image.width * image.height;
    if (total > 0 && total - image.countDifferent(kClearColour) >= kClearPixels) {
      times.frame = steadySeconds() - viewer.startedAt();
      return times;
    }
    sleepSeconds(kPollSeconds);
  }
  std::fprintf(stderr, "bench_first_frame: no frame drawn for %s\n%s", scene.c_str(),
               viewer.stderrText().c_str());
  return times;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = kDefaultRuns;
  std::vector<std::pair<std::string, std::string>> scenes;  // name, folder
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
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
    std::fprintf(stderr, "usage: bench_first_frame [--runs N] [NAME=]SCENE_DIR...\n");
    return 2;
  }

  PrivateDisplay display;
  if (!display.ok()) return 1;
  int failures = 0;
  for (const auto& [name, scene] : scenes) {
    printInfo("first_frame_scene_" + name, std::to_string(sceneVertices(scene)) + " vertices");
    // One run unmeasured, so the binary and the scene are in the page cache as for the rest.
    startTimes(display, scene);
    std::vector<double> windows, frames;
    for (int r = 0; r < runs; ++r) {
      const StartTimes t = startTimes(display, scene);
      if (t.frame < 0) {
        ++failures;
        break;
      }
      windows.push_back(t.window);
      frames.push_back(t.frame);
    }
    if (frames.empty()) continue;
    printFigure("first_window_" + name, median(windows) * 1e3, "ms");
    printFigure("first_frame_" + name, median(frames) * 1e3, "ms");
  }
  return failures == 0 ? 0 : 1;
}
