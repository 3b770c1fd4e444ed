// Pictures out: F12 saves the presented frame.
// gtest first: X11 defines macros (None, Bool) that clash with its names.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/viewer_harness.h"
#include "tests/support/temp_dir.h"
#include "tools/scene_generator.h"

namespace fs = std::filesystem;

namespace {

constexpr double kStartSeconds = 10.0;
constexpr int kTolerance = 2;  // per channel
// Longer than X's auto-repeat delay (660 ms by default), so a held key repeats.
constexpr double kPastAutoRepeatSeconds = 1.2;

// The frame-rate read-out changes from frame to frame; it lies in this corner box: from 50
// pixels left of the right edge, glyph rows standing on a baseline 10 pixels above the bottom.
constexpr int kReadoutLeft = 51, kReadoutTop = 10 + 14;

bool inReadout(const RgbImage& image, int x, int y) {
  return x >= image.width - kReadoutLeft && y >= image.height - kReadoutTop;
}

// Pixels outside the read-out that differ by more than `tolerance` in a channel; -1 when the
// sizes differ.
int differencesOutsideReadout(const RgbImage& a, const RgbImage& b, int tolerance) {
  if (a.width != b.width || a.height != b.height || a.width == 0) return -1;
  int n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (inReadout(a, x, y)) continue;
      const RgbImage::Pixel p = a.at(x, y), q = b.at(x, y);
      n += std::abs(p.r - q.r) > tolerance || std::abs(p.g - q.g) > tolerance ||
           std::abs(p.b - q.b) > tolerance;
    }
  return n;
}

// White text pixels in the read-out's box.
int textPixelsInReadout(const RgbImage& image) {
  int n = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const RgbImage::Pixel p = image.at(x, y);
      n += inReadout(image, x, y) && p.r == 255 && p.g == 255 && p.b == 255;
    }
  return n;
}

// A program folder with the viewer and a one-house scene.
void makeProgramFolder(const TempDir& dir) {
  std::string error;
  ASSERT_TRUE(writeSceneFolder(generateVillage(1), dir.path(), error)) << error;
  fs::copy_file(VIEWER_BINARY, dir.file("texcoord-viewer"));
}

// Grabs the window until it matches `expected` outside the read-out, or the time runs out;
// returns the last grab.
RgbImage waitForMatch(const ViewerProcess& viewer, const RgbImage& expected, int tolerance) {
  RgbImage shot;
  for (double waited = 0; waited < kStartSeconds; waited += 0.05) {
    shot = viewer.grab();
    if (differencesOutsideReadout(shot, expected, tolerance) == 0) break;
    sleepSeconds(0.05);
  }
  return shot;
}

// Sets an environment variable for the life of the object (the viewer inherits it).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value->c_str(), 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::vector<std::string> screenshotsIn(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".png") found.push_back(e.path().string());
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

// The viewer on a private display with HOME set to `home`, its first frame drawn.
class F12 : public ::testing::Test {
 protected:
  void start(const std::string& home) {
    makeProgramFolder(dir_);
    homeVar_.emplace("HOME", home);
    configVar_.emplace("XDG_CONFIG_HOME", std::nullopt);
    ASSERT_TRUE(display_.ok());
    viewer_ = std::make_unique<ViewerProcess>(display_, dir_.path());
    ASSERT_TRUE(viewer_->waitForWindow(kStartSeconds));
    ASSERT_TRUE(viewer_->waitForPixelsOtherThan(kClearColour, 1000, kStartSeconds));
  }

  // Waits until stderr holds `text` `times` times; returns what it holds.
  std::string waitForStderr(const std::string& text, int times = 1) {
    std::string held;
    for (double waited = 0; waited < kStartSeconds; waited += 0.05) {
      held = viewer_->stderrText();
      int found = 0;
      for (size_t at = held.find(text); at != std::string::npos; at = held.find(text, at + 1))
        ++found;
      if (found >= times) break;
      sleepSeconds(0.05);
    }
    return held;
  }

  TempDir dir_;
  PrivateDisplay display_;
  std::optional<ScopedEnv> homeVar_, configVar_;
  std::unique_ptr<ViewerProcess> viewer_;
};

TEST_F(F12, SavesExactlyThePresentedFrameInThePicturesFolder) {
  TempDir home;
  fs::create_directories(home.file(".config"));
  fs::create_directories(home.file("Shots"));
  const std::string dirs = "XDG_PICTURES_DIR=\"$HOME/Shots\"\n";
  home.write(".config/user-dirs.dirs", dirs.data(), dirs.size());
  start(home.path());
  viewer_->tapKey(XK_F12);
  const std::string said = waitForStderr("Screenshot saved: ");

  const std::vector<std::string> saved = screenshotsIn(home.file("Shots"));
  ASSERT_EQ(saved.size(), 1u) << said;
  const std::string name = fs::path(saved[0]).filename().string();
  EXPECT_TRUE(std::regex_match(name, std::regex("texcoord-viewer-[0-9]{8}-[0-9]{6}\\.png")))
      << name;
  EXPECT_NE(said.find("texcoord-viewer: Screenshot saved: " + saved[0] + "\n"), std::string::npos)
      << said;
  const std::vector<uint8_t> log = dir_.read("Log.txt");
  EXPECT_EQ(std::string(log.begin(), log.end()), "Screenshot saved: " + saved[0] + "\r\n");

  const RgbImage picture = loadPng(saved[0]);
  const RgbImage shot = waitForMatch(*viewer_, picture, 0);
  EXPECT_EQ(differencesOutsideReadout(shot, picture, 0), 0)
      << saveImage(shot, "f12_window") << " " << saveImage(picture, "f12_saved");
  EXPECT_GT(textPixelsInReadout(picture), 20) << saveImage(picture, "f12_saved");

  // Held down, F12 saves once; pressed again, it saves a new file beside the first.
  viewer_->pressKey(XK_F12);
  waitForStderr("Screenshot saved: ", 2);
  sleepSeconds(kPastAutoRepeatSeconds);
  viewer_->releaseKey(XK_F12);
  viewer_->tapKey(XK_Escape);
  int status = -1;
  ASSERT_TRUE(viewer_->waitForExit(kStartSeconds, status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(screenshotsIn(home.file("Shots")).size(), 2u) << viewer_->stderrText();
}

TEST_F(F12, WithNowhereToWriteSaysWhyAndTheViewerRunsOn) {
  // No user-dirs file and a home folder that is not there: the picture has nowhere to go.
  const std::string home = dir_.file("no-home");
  start(home);
  viewer_->tapKey(XK_F12);
  const std::string said = waitForStderr("Screenshot not saved: ");
  EXPECT_TRUE(std::regex_search(
      said, std::regex("texcoord-viewer: Screenshot not saved: cannot write " + home +
                       "/texcoord-viewer-[0-9]{8}-[0-9]{6}\\.png: No such file or directory\n")))
      << said;
  EXPECT_TRUE(viewer_->running());
  // Still drawing: walking forward changes the picture.
  const RgbImage before = viewer_->grab();
  viewer_->pressKey(XK_w);
  RgbImage moved;
  for (double waited = 0; waited < kStartSeconds; waited += 0.05) {
    moved = viewer_->grab();
    if (differencesOutsideReadout(moved, before, kTolerance) > 100) break;
    sleepSeconds(0.05);
  }
  viewer_->releaseKey(XK_w);
  EXPECT_GT(differencesOutsideReadout(moved, before, kTolerance), 100);
}
