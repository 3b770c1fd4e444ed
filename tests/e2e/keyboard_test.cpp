// Keys in the real window when the program cannot see every event: a tap shorter than a
// frame, and a key released while another window has the keyboard.
// gtest first: X11 defines macros (None, Bool) that clash with its names.
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
// clang-format on

#include <cstdlib>
#include <string>

#include "tests/e2e/viewer_harness.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr double kWait = 60.0;  // seconds for something that must happen
constexpr double kTapSeconds = 0.03;
constexpr int kScenePixels = 1000;  // far more than the frame-rate text alone
// The frame-rate text in the bottom-right corner changes by itself: leave it out.
constexpr int kOverlayWidth = 60, kOverlayHeight = 25;
// A scene slow enough to draw that a frame lasts longer than a tap.
constexpr const char* kBigSceneVertices = "4000000";

// True when the two grabs show the same view, the frame-rate corner left out.
bool sameView(const RgbImage& a, const RgbImage& b) {
  if (a.width != b.width || a.height != b.height || a.width == 0) return false;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (x >= a.width - kOverlayWidth && y >= a.height - kOverlayHeight) continue;
      const RgbImage::Pixel p = a.at(x, y), q = b.at(x, y);
      if (p.r != q.r || p.g != q.g || p.b != q.b) return false;
    }
  return true;
}

// Grabs a frame at a time until the view differs from `from`; the last grab goes to `image`.
bool waitForViewOtherThan(ViewerProcess& viewer, const RgbImage& from, RgbImage& image) {
  for (const double start = steadySeconds(); steadySeconds() - start < kWait;) {
    image = viewer.grab();
    if (image.width > 0 && !sameView(image, from)) return true;
    if (!viewer.waitForFrames(1, kWait)) return false;
  }
  return false;
}

// Grabs until two grabs with frames presented between them show the same view: the camera
// has come to rest.
bool waitForRest(ViewerProcess& viewer, RgbImage& image) {
  constexpr int kFramesBetween = 3;
  RgbImage previous = viewer.grab();
  for (const double start = steadySeconds(); steadySeconds() - start < kWait;) {
    if (!viewer.waitForFrames(kFramesBetween, kWait)) return false;
    image = viewer.grab();
    if (sameView(image, previous)) return true;
    previous = image;
  }
  return false;
}

// The first frame drawn: something other than black and the clear colour.
bool waitForScene(ViewerProcess& viewer, RgbImage& image) {
  if (!viewer.waitForPixelsOtherThan({0, 0, 0}, 1, kWait)) return false;
  return viewer.waitForPixelsOtherThan(kClearColour, kScenePixels, kWait, &image) &&
         waitForRest(viewer, image);
}

void tap(ViewerProcess& viewer, KeySym key) {
  viewer.pressKey(key);
  sleepSeconds(kTapSeconds);
  viewer.releaseKey(key);
}

// A plain top-level window of the test's own that takes the keyboard.
class OtherWindow {
 public:
  explicit OtherWindow(Display* x) : x_(x) {
    id_ = XCreateSimpleWindow(x, DefaultRootWindow(x), 600, 400, 200, 150, 0, 0, 0);
    XSelectInput(x, id_, StructureNotifyMask);
    XMapWindow(x, id_);
    for (XEvent e;;) {
      XNextEvent(x, &e);
      if (e.type == MapNotify && e.xmap.window == id_) break;
    }
  }
  ~OtherWindow() {
    XDestroyWindow(x_, id_);
    XSync(x_, False);
  }
  void takeKeyboard() {
    XSetInputFocus(x_, id_, RevertToPointerRoot, CurrentTime);
    XSync(x_, False);
  }

 private:
  Display* x_;
  ::Window id_ = 0;
};

}  // namespace

// With a scene of millions of vertices a frame is slower than a 30 ms tap, so its press and
// release arrive in one dispatch; the tap still counts for that frame.
TEST(KeyboardViewer, TapsShorterThanAFrameAreNeverLost) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  TempDir dir;
  const std::string generate = std::string(TOOL_BINARY) + " generate " + dir.path() +
                               " --vertices " + kBigSceneVertices + " >/dev/null";
  ASSERT_EQ(std::system(generate.c_str()), 0) << generate;
  ViewerProcess viewer(display, dir.path());
  ASSERT_TRUE(viewer.waitForWindow(kWait)) << viewer.stderrText();
  RgbImage start, moved;
  ASSERT_TRUE(waitForScene(viewer, start)) << saveImage(start, "big-scene-start");

  tap(viewer, XK_w);
  EXPECT_TRUE(waitForViewOtherThan(viewer, start, moved))
      << "a short tap of W did not move the camera";

  tap(viewer, XK_Escape);
  int status = -1;
  ASSERT_TRUE(viewer.waitForExit(kWait, status)) << "a short tap of Escape was lost";
  EXPECT_EQ(status, 0) << viewer.stderrText();
}

// Hold W, give the keyboard to another window, let W go there, come back: the camera must
// come to rest, and W must walk again when pressed again.
TEST(KeyboardViewer, AKeyReleasedInAnotherWindowDoesNotStayDown) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  TempDir dir;
  copyDefaultScene(dir.path());
  ViewerProcess viewer(display, dir.path());
  ASSERT_TRUE(viewer.waitForWindow(kWait)) << viewer.stderrText();
  RgbImage start, walking, resting;
  ASSERT_TRUE(waitForScene(viewer, start));

  viewer.pressKey(XK_w);
  ASSERT_TRUE(waitForViewOtherThan(viewer, start, walking)) << "W did not move the camera";
  OtherWindow other(display.x());
  other.takeKeyboard();
  // A frame after the focus change: the viewer has seen the keyboard go while W was down.
  ASSERT_TRUE(viewer.waitForFrameAfterInput(kWait));
  viewer.releaseKey(XK_w);
  // Even before the keyboard comes back the camera glides to a stop.
  // Walking on, the camera would leave the scene behind and see nothing but sky.
  ASSERT_TRUE(waitForRest(viewer, resting));
  EXPECT_GE(resting.countDifferent(kClearColour), kScenePixels)
      << "the camera walked on with W let go elsewhere" << saveImage(resting, "resting");

  XSetInputFocus(display.x(), viewer.window(), RevertToPointerRoot, CurrentTime);
  ASSERT_TRUE(viewer.waitForFrameAfterInput(kWait));
  RgbImage back;
  ASSERT_TRUE(waitForRest(viewer, back));
  EXPECT_TRUE(sameView(back, resting)) << saveImage(back, "focus-back");

  viewer.pressKey(XK_w);
  RgbImage again;
  EXPECT_TRUE(waitForViewOtherThan(viewer, back, again)) << "W no longer walks";
  viewer.releaseKey(XK_w);
  viewer.tapKey(XK_Escape);
  int status = -1;
  ASSERT_TRUE(viewer.waitForExit(kWait, status));
  EXPECT_EQ(status, 0) << viewer.stderrText();
}
