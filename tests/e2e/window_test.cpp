// The real viewer in a real window: caption, size, first frames, and the ways it ends.
// gtest first: X11 defines macros (None, Bool) that clash with its names.
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
// clang-format on
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/icon.h"
#include "tests/e2e/viewer_harness.h"

namespace {

constexpr const char* kCaption = "Kessu Ejemplo 3 (Texture Coord Array)";
constexpr int kClientWidth = 312, kClientHeight = 213;
constexpr double kStartSeconds = 15.0;
constexpr double kExitSeconds = 10.0;
// Frames in which a camera set moving would glide far enough to show.
constexpr int kGlideFrames = 30;

// The frame-rate text sits in the bottom-right corner and changes as the rate does; the
// comparisons here are about the scene, so that corner is painted over first.
constexpr int kOverlayWidth = 64, kOverlayHeight = 32;

RgbImage withoutOverlay(RgbImage image) {
  for (int y = std::max(0, image.height - kOverlayHeight); y < image.height; ++y)
    for (int x = std::max(0, image.width - kOverlayWidth); x < image.width; ++x) {
      uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
      p[0] = kClearColour.r;
      p[1] = kClearColour.g;
      p[2] = kClearColour.b;
    }
  return image;
}

bool near(RgbImage::Pixel a, RgbImage::Pixel b) {
  return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
}

int differingPixels(const RgbImage& a, const RgbImage& b) {
  if (a.width != b.width || a.height != b.height) return a.width * a.height + 1;
  int n = 0;
  for (size_t i = 0; i + 2 < a.rgb.size(); i += 3)
    n += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
  return n;
}

// Starts the viewer on the default scene and waits for its first drawn frame.
class ViewerOnDefaultScene : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display.ok());
    copyDefaultScene(folder.path());
    viewer = std::make_unique<ViewerProcess>(display, folder.path());
    ASSERT_TRUE(viewer->waitForWindow(kStartSeconds)) << viewer->stderrText();
    // A window not drawn yet is black: wait for sky and scene both.
    RgbImage frame;
    bool drawn = false;
    for (int tries = 0; tries < 150 && !drawn; ++tries) {
      frame = viewer->grab();
      const int other = frame.countDifferent(kClearColour);
      drawn = frame.width > 0 && other >= kMinPixels &&
              frame.width * frame.height - other >= kMinPixels;
      if (!drawn) sleepSeconds(0.1);
    }
    ASSERT_TRUE(drawn) << "no scene drawn; frame written to " << saveImage(frame, "e2e_no_scene");
  }

  static constexpr int kMinPixels = 1000;
  PrivateDisplay display;
  TempDir folder;
  std::unique_ptr<ViewerProcess> viewer;
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs a copy of the viewer in `folder` with DISPLAY set to `displayName` (unset when null)
// until it ends; false when it does not end in time.
bool runToExit(const std::string& folder, const char* displayName, int& status,
               std::string& stderrText) {
  const std::string binary = folder + "/texcoord-viewer";
  std::filesystem::copy_file(VIEWER_BINARY, binary);
  const std::string errPath = folder + "/viewer.stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    if (displayName)
      setenv("DISPLAY", displayName, 1);
    else
      unsetenv("DISPLAY");
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int waited = 0; waited < 200; ++waited) {
    int raw = 0;
    if (waitpid(pid, &raw, WNOHANG) == pid) {
      status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      stderrText = readFile(errPath);
      return true;
    }
    sleepSeconds(0.05);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return false;
}

}  // namespace

TEST_F(ViewerOnDefaultScene, WindowHasItsCaptionAndClientSize) {
  EXPECT_EQ(viewer->caption(), kCaption);
  int width = 0, height = 0;
  viewer->clientSize(width, height);
  EXPECT_EQ(width, kClientWidth);
  EXPECT_EQ(height, kClientHeight);
}

// Desktops match the window to its desktop entry by class, and show its icon.
TEST_F(ViewerOnDefaultScene, WindowHasTheProgramsClassAndIcon) {
  Display* x = display.x();
  XClassHint hint{};
  ASSERT_TRUE(XGetClassHint(x, viewer->window(), &hint));
  // The instance is the class as given; FLTK writes the class itself with a capital, as X
  // programs do. Desktops match a desktop entry's StartupWMClass against either.
  EXPECT_STREQ(hint.res_name, kWindowClass);
  EXPECT_STREQ(hint.res_class, "Texcoord-viewer");
  XFree(hint.res_name);
  XFree(hint.res_class);

  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(x, viewer->window(), XInternAtom(x, "_NET_WM_ICON", False), 0,
                               1 << 20, False, XA_CARDINAL, &type, &format, &count, &after, &data),
            Success);
  ASSERT_EQ(format, 32) << "no icon on the window";
  // Width, height, then ARGB pixels, for each size; Xlib hands 32-bit items over as longs.
  const auto* items = reinterpret_cast<const unsigned long*>(data);
  std::vector<int> sizes;
  for (unsigned long at = 0; at + 2 <= count;) {
    const int size = static_cast<int>(items[at]);
    ASSERT_EQ(items[at + 1], items[at]) << "a square icon";
    const std::vector<uint8_t> want = iconPixels(size);
    ASSERT_LE(at + 2 + static_cast<unsigned long>(size) * size, count);
    RgbImage shown{size, size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 3)};
    int wrong = 0;
    for (int i = 0; i < size * size; ++i) {
      const unsigned long argb = items[at + 2 + i];
      const uint8_t* w = &want[static_cast<size_t>(i) * 4];
      const unsigned long expected =
          (static_cast<unsigned long>(w[3]) << 24) | (w[0] << 16) | (w[1] << 8) | w[2];
      if ((argb & 0xFFFFFFFFul) != expected) ++wrong;
      for (int c = 0; c < 3; ++c) shown.rgb[i * 3 + c] = (argb >> (16 - 8 * c)) & 0xFF;
    }
    EXPECT_EQ(wrong, 0) << size << " x " << size << " icon, as shown: "
                        << saveImage(shown, "window-icon-" + std::to_string(size));
    if (std::getenv("KEEP_TEST_IMAGES")) saveImage(shown, "window-icon-" + std::to_string(size));
    sizes.push_back(size);
    at += 2 + static_cast<unsigned long>(size) * size;
  }
  XFree(data);
  EXPECT_EQ(sizes, std::vector<int>(std::begin(kIconSizes), std::end(kIconSizes)));
}

TEST_F(ViewerOnDefaultScene, FrameShowsTheVillageUnderTheSky) {
  const RgbImage frame = viewer->grab();
  // Sky at the top, village and ground below: both the clear colour and the scene.
  const int total = frame.width * frame.height;
  const int notSky = frame.countDifferent(kClearColour);
  EXPECT_GT(notSky, total / 5) << saveImage(frame, "e2e_village");
  EXPECT_LT(notSky, total * 9 / 10) << saveImage(frame, "e2e_village");
  int topRowNotSky = 0;
  for (int x = 0; x < frame.width; ++x) topRowNotSky += !near(frame.at(x, 1), kClearColour);
  EXPECT_EQ(topRowNotSky, 0) << "the top row is not sky; " << saveImage(frame, "e2e_village");
}

TEST_F(ViewerOnDefaultScene, EscapeEndsTheProgramWithStatusZero) {
  viewer->tapKey(XK_Escape);
  int status = -1;
  ASSERT_TRUE(viewer->waitForExit(kExitSeconds, status)) << "still running after Escape";
  EXPECT_EQ(status, 0) << viewer->stderrText();
}

TEST_F(ViewerOnDefaultScene, CloseBoxEndsTheProgramWithStatusZero) {
  viewer->closeBox();
  int status = -1;
  ASSERT_TRUE(viewer->waitForExit(kExitSeconds, status)) << "still running after the close";
  EXPECT_EQ(status, 0) << viewer->stderrText();
}

TEST_F(ViewerOnDefaultScene, UnboundKeysChangeNothing) {
  sleepSeconds(0.3);
  ASSERT_TRUE(viewer->waitForFrameAfterInput());
  const RgbImage before = withoutOverlay(viewer->grab());
  for (KeySym key : {XK_x, XK_F5, XK_Tab, XK_Return, XK_space, XK_1, XK_Shift_L, XK_KP_Multiply})
    viewer->tapKey(key);
  sleepSeconds(0.5);
  // Frames drawn after the keys, and enough of them for a glide they started to show.
  ASSERT_TRUE(viewer->waitForFrameAfterInput()) << viewer->stderrText();
  ASSERT_TRUE(viewer->waitForFrames(kGlideFrames)) << viewer->stderrText();
  ASSERT_TRUE(viewer->running()) << viewer->stderrText();
  const RgbImage after = withoutOverlay(viewer->grab());
  EXPECT_EQ(differingPixels(before, after), 0)
      << saveImage(before, "e2e_unbound_before") << " " << saveImage(after, "e2e_unbound_after");

  // A bound key does change the frame, so the viewer was listening all along; with Shift
  // held, W is still W.
  viewer->pressKey(XK_Shift_L);
  viewer->pressKey(XK_w);
  sleepSeconds(0.4);
  // At least one frame saw W held, with the 0.4 s as its interval however slow the frames are.
  ASSERT_TRUE(viewer->waitForFrameAfterInput());
  viewer->releaseKey(XK_w);
  viewer->releaseKey(XK_Shift_L);
  sleepSeconds(0.5);
  ASSERT_TRUE(viewer->waitForFrameAfterInput());
  const RgbImage moved = withoutOverlay(viewer->grab());
  EXPECT_GT(differingPixels(before, moved), 100) << saveImage(moved, "e2e_after_w");
}

TEST(Viewer, EmptySceneShowsTheClearColourAndLogsTheVertexFile) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  TempDir folder;  // the program alone, no scene files
  ViewerProcess viewer(display, folder.path());
  ASSERT_TRUE(viewer.waitForWindow(kStartSeconds)) << viewer.stderrText();

  // Wait for the first swapped frame: before it the window is not the clear colour.
  RgbImage frame;
  bool onlyClear = false;
  for (int tries = 0; tries < 100 && !onlyClear; ++tries) {
    frame = withoutOverlay(viewer.grab());
    onlyClear = frame.width > 0 && frame.countDifferent(kClearColour) == 0;
    if (!onlyClear) sleepSeconds(0.1);
  }
  EXPECT_TRUE(onlyClear) << saveImage(frame, "e2e_empty_scene");
  ASSERT_TRUE(viewer.running()) << viewer.stderrText();

  int vertexLines = 0;
  for (const std::string& line : linesOf(readFile(folder.file("Log.txt"))))
    vertexLines += line.find("Vertices.sng") != std::string::npos;
  EXPECT_EQ(vertexLines, 1) << readFile(folder.file("Log.txt"));

  viewer.tapKey(XK_Escape);
  int status = -1;
  ASSERT_TRUE(viewer.waitForExit(kExitSeconds, status));
  EXPECT_EQ(status, 0);
}

// No display, or no GL on it: one line on stderr saying so, and a failure status.
TEST(Viewer, WithoutADisplayOrGlItSaysSoOnOneLineAndFails) {
  PrivateDisplay noGlx(1024, 768, false);
  ASSERT_TRUE(noGlx.ok());
  struct Case {
    const char* what;
    const char* display;
    const char* says;
  } cases[] = {{"no DISPLAY", nullptr, "display"},
               {"a display nobody serves", ":997", "display"},
               {"a display without GLX", noGlx.name().c_str(), "OpenGL"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    int status = 0;
    std::string err;
    ASSERT_TRUE(runToExit(folder.path(), c.display, status, err)) << "did not end";
    EXPECT_NE(status, 0);
    EXPECT_LT(status, 128) << "ended by a signal";
    const std::vector<std::string> lines = linesOf(err);
    ASSERT_EQ(lines.size(), 1u) << err;
    EXPECT_EQ(lines[0].rfind("texcoord-viewer: ", 0), 0u) << err;
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << err;
  }
}
