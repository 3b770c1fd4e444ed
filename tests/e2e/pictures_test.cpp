// Pictures out: --output draws the first frame with no display, F12 saves the presented frame.
#include <X11/keysym.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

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
constexpr double kRunSeconds = 60.0;
constexpr int kTolerance = 2;  // per channel, between two renderings by the same driver
constexpr int kDefaultWidth = 312, kDefaultHeight = 213;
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

ViewerLaunch launchWith(std::vector<std::string> args,
                        std::vector<std::pair<std::string, std::string>> env = {},
                        bool unprivileged = false) {
  ViewerLaunch launch;
  launch.args = std::move(args);
  launch.env = std::move(env);
  launch.unprivileged = unprivileged;
  return launch;
}

struct Finished {
  int status = -1;  // exit status, 128 + signal, or -1 when it did not end in time
  std::string stderrText;
};

// Runs the viewer in `folder` as `launch` says, with no DISPLAY in its environment; waits for
// it to end.
Finished runWithoutDisplay(const TempDir& folder, const ViewerLaunch& launch) {
  const std::string binary = folder.file("texcoord-viewer");
  const std::string errPath = folder.file("run.stderr");
  const pid_t pid = fork();
  if (pid == 0) {
    unsetenv("DISPLAY");
    for (const auto& [name, value] : launch.env) setenv(name.c_str(), value.c_str(), 1);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    // Mesa's shader cache is root's, wherever the suite put it: nobody keeps none, or Mesa says
    // on stderr that it cannot.
    if (launch.unprivileged) setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    if (launch.unprivileged && geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
      _exit(126);
    std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
    for (const std::string& a : launch.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  Finished done;
  int raw = 0;
  for (double waited = 0; waited < kRunSeconds; waited += 0.02) {
    if (waitpid(pid, &raw, WNOHANG) == pid) {
      done.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      break;
    }
    sleepSeconds(0.02);
  }
  if (done.status < 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  const std::vector<uint8_t> err = folder.read("run.stderr");
  done.stderrText.assign(err.begin(), err.end());
  return done;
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

std::vector<std::string> screenshotsIn(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".png") found.push_back(e.path().string());
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

// Draws the first frame with --output and in a real window, both with `args` besides, and
// checks the two pictures are the same but for the frame-rate read-out, which only the window
// has: one frame has no rate.
void expectOutputEqualsTheWindow(const TempDir& dir, const std::vector<std::string>& args,
                                 int width, int height, const std::string& name) {
  std::vector<std::string> outputArgs = {"--output", dir.file(name + ".png")};
  outputArgs.insert(outputArgs.end(), args.begin(), args.end());
  const Finished run = runWithoutDisplay(dir, launchWith(outputArgs));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_EQ(run.stderrText, "");
  const RgbImage picture = loadPng(dir.file(name + ".png"));
  ASSERT_EQ(picture.width, width);
  ASSERT_EQ(picture.height, height);
  EXPECT_EQ(textPixelsInReadout(picture), 0) << "a rate in " << saveImage(picture, name);

  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  ViewerProcess viewer(display, dir.path(), launchWith(args));
  ASSERT_TRUE(viewer.waitForWindow(kStartSeconds));
  const RgbImage shot = waitForMatch(viewer, picture, kTolerance);
  EXPECT_EQ(differencesOutsideReadout(shot, picture, kTolerance), 0)
      << saveImage(shot, name + "_window") << " " << saveImage(picture, name);
  EXPECT_GT(textPixelsInReadout(shot), 20) << saveImage(shot, name + "_window");
}

TEST(Pictures, OutputWithoutADisplayEqualsTheWindowsFrame) {
  TempDir dir;
  makeProgramFolder(dir);
  expectOutputEqualsTheWindow(dir, {}, kDefaultWidth, kDefaultHeight, "output_default");
}

TEST(Pictures, OutputAtTheSizeAskedForOfASceneElsewhereEqualsTheWindowsFrame) {
  TempDir dir, scene;
  makeProgramFolder(dir);
  std::string error;
  // Three houses in a folder of their own, so the picture is not the program folder's scene.
  ASSERT_TRUE(writeSceneFolder(generateVillage(3), scene.path(), error)) << error;
  expectOutputEqualsTheWindow(dir, {"--size", "400x150", scene.path()}, 400, 150, "output_sized");
}

TEST(Pictures, TheReadmeScreenshotIsTheDefaultScenesFirstFrame) {
  TempDir dir;
  copyDefaultScene(dir.path());
  fs::copy_file(VIEWER_BINARY, dir.file("texcoord-viewer"));
  const Finished run = runWithoutDisplay(dir, launchWith({"--output", dir.file("now.png")}));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const RgbImage now = loadPng(dir.file("now.png"));
  const RgbImage readme = loadPng(std::string(SOURCE_DIR) + "/docs/screenshot.png");
  ASSERT_EQ(readme.width, now.width);
  ASSERT_EQ(readme.height, now.height);
  int differing = 0;
  for (size_t i = 0; i < now.rgb.size(); ++i)
    differing += std::abs(now.rgb[i] - readme.rgb[i]) > kTolerance;
  EXPECT_EQ(differing, 0) << "docs/screenshot.png is no longer the default scene's first frame: "
                             "run make screenshot ("
                          << saveImage(now, "readme_screenshot_now") << ")";
}

TEST(Pictures, OutputThatCannotBeWrittenIsOneLineAndExit1) {
  TempDir dir;
  makeProgramFolder(dir);
  dir.write("plain-file", "x", 1);
  fs::create_directories(dir.file("read-only"));
  fs::permissions(dir.file("read-only"), fs::perms::owner_read | fs::perms::owner_exec);
  // Root may write anywhere, so the viewer runs as nobody, whose own the program folder is
  // (the log goes there), but not the read-only folder in it.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(dir.path().c_str(), kNobody, kNobody), 0);
  }
  struct Case {
    std::string output;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {dir.file("no-such-folder/out.png"), "No such file or directory"},
      {dir.file("plain-file/out.png"), "Not a directory"},
      {dir.path(), "is a folder, not a regular file"},
      {dir.file("read-only/out.png"), "Permission denied"},
  };
  // nobody's home is the folder that is nobody's: the tests' own home is root's, and GL's shader
  // cache there could not be made.
  const std::vector<std::pair<std::string, std::string>> home = {
      {"HOME", dir.path()}, {"XDG_CACHE_HOME", dir.file(".cache")}};
  for (const Case& c : cases) {
    const Finished run = runWithoutDisplay(dir, launchWith({"--output", c.output}, home, true));
    EXPECT_EQ(run.status, 1) << c.output;
    EXPECT_EQ(run.stderrText, "texcoord-viewer: cannot write " + c.output + ": " + c.reason + "\n");
  }
  EXPECT_TRUE(fs::is_empty(dir.file("read-only")));
}

// The picture, read from a pipe on the viewer's stdout that is left full until it can hold no
// more: the viewer waits for the reader, and the reader gets the whole PNG.
TEST(Pictures, OutputIntoAPipeIsTheWholePicture) {
  TempDir dir;
  makeProgramFolder(dir);
  const std::vector<std::string> size = {"--size", "640x480"};
  std::vector<std::string> toFile = {"--output", dir.file("file.png")};
  toFile.insert(toFile.end(), size.begin(), size.end());
  ASSERT_EQ(runWithoutDisplay(dir, launchWith(toFile)).status, 0);
  const std::vector<uint8_t> expected = dir.read("file.png");
  ASSERT_GT(expected.size(), 64u * 1024) << "larger than a pipe holds";
  for (const std::string output : {"-", "/dev/stdout"}) {
    SCOPED_TRACE(output);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string binary = dir.file("texcoord-viewer");
    const pid_t pid = fork();
    if (pid == 0) {
      unsetenv("DISPLAY");
      dup2(ends[1], 1);
      close(ends[0]);
      close(ends[1]);
      std::vector<std::string> args = {binary, "--output", output};
      args.insert(args.end(), size.begin(), size.end());
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(binary.c_str(), argv.data());
      _exit(127);
    }
    close(ends[1]);
    // Nothing is read until the pipe is full or the viewer has given up on it.
    int status = -1, raw = 0;
    for (double waited = 0; waited < kRunSeconds; waited += 0.01) {
      int queued = 0;
      if (ioctl(ends[0], FIONREAD, &queued) == 0 && queued >= 64 * 1024) break;
      if (waitpid(pid, &raw, WNOHANG) == pid) {
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128;
        break;
      }
      sleepSeconds(0.01);
    }
    std::vector<uint8_t> got;
    uint8_t buffer[65536];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
      got.insert(got.end(), buffer, buffer + n);
    close(ends[0]);
    if (status < 0 && waitpid(pid, &raw, 0) == pid)
      status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the same picture as the file";
  }
}

TEST(Pictures, OutputIsAPngOrAJpegByItsNameAndNothingElse) {
  TempDir dir;
  makeProgramFolder(dir);
  struct Case {
    std::string name;
    int status;
    std::vector<uint8_t> magic;  // the file's first bytes; empty: no file
  };
  const Case cases[] = {
      {"a.png", 0, {0x89, 'P', 'N', 'G'}},
      {"b.jpg", 0, {0xFF, 0xD8, 0xFF}},
      {"c.JPEG", 0, {0xFF, 0xD8, 0xFF}},
      {"d.gif", 2, {}},
      {"e.PNG.txt", 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Finished run = runWithoutDisplay(dir, launchWith({"--output", dir.file(c.name)}));
    EXPECT_EQ(run.status, c.status) << run.stderrText;
    if (c.magic.empty()) {
      EXPECT_FALSE(fs::exists(dir.file(c.name)));
      EXPECT_EQ(run.stderrText.rfind("texcoord-viewer: --output '" + dir.file(c.name) + "'", 0), 0u)
          << run.stderrText;
      continue;
    }
    const std::vector<uint8_t> bytes = dir.read(c.name);
    ASSERT_GE(bytes.size(), c.magic.size());
    EXPECT_TRUE(std::equal(c.magic.begin(), c.magic.end(), bytes.begin()));
  }
}

// The model opens while the context is made; when it cannot be opened, that is what the run
// says, before anything is set up: no log, no picture, with a context or without one.
TEST(Pictures, OutputOfAModelThatCannotBeOpenedIsItsOneLineAndWritesNothing) {
  TempDir dir;
  makeProgramFolder(dir);
  // Beside a viewer copied without its importer, no model can be opened.
  dir.write("cube.obj", std::vector<uint8_t>{'v', ' ', '0', ' ', '0', ' ', '0', '\n'});
  const std::string home = dir.file("home");
  const std::vector<std::vector<std::pair<std::string, std::string>>> cases = {
      {{"HOME", home}},
      {{"HOME", home}, {"__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/vendor.json"}}};
  for (const auto& env : cases) {
    SCOPED_TRACE(env.back().first);
    const Finished run = runWithoutDisplay(
        dir, launchWith({"--output", dir.file("x.png"), dir.file("cube.obj")}, env));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(std::regex_match(run.stderrText,
                                 std::regex("texcoord-viewer: " + dir.file("cube.obj") +
                                            ": cannot load the model importer: [^\n]+\n")))
        << run.stderrText;
    EXPECT_FALSE(fs::exists(dir.file("x.png")));
    EXPECT_FALSE(fs::exists(dir.file("Log.txt")));
    EXPECT_FALSE(fs::exists(home));
  }
}

TEST(Pictures, OutputWithNoGlContextIsOneLineAndExit1) {
  TempDir dir;
  makeProgramFolder(dir);
  // No EGL vendor library, or no Mesa driver behind it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/vendor.json"},
      {"LIBGL_DRIVERS_PATH", "/nonexistent"}};
  for (const auto& env : cases) {
    const Finished run = runWithoutDisplay(dir, launchWith({"--output", dir.file("x.png")}, {env}));
    EXPECT_EQ(run.status, 1) << env.first;
    EXPECT_TRUE(std::regex_match(
        run.stderrText,
        std::regex("texcoord-viewer: no OpenGL context to draw .*/x\\.png in: [^\n]+\n")))
        << env.first << ": " << run.stderrText;
    EXPECT_FALSE(fs::exists(dir.file("x.png")));
  }
}

// The viewer on a private display with HOME set to `home`, its first frame drawn.
class F12 : public ::testing::Test {
 protected:
  void start(const std::string& home) {
    makeProgramFolder(dir_);
    ASSERT_TRUE(display_.ok());
    // An empty XDG_CONFIG_HOME counts as unset: the user-dirs file is looked for in ~/.config.
    const ViewerLaunch launch = launchWith({}, {{"HOME", home}, {"XDG_CONFIG_HOME", ""}});
    viewer_ = std::make_unique<ViewerProcess>(display_, dir_.path(), launch);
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
