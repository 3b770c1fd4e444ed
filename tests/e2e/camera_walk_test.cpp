// Walking through the default village: the camera answers held keys on screen.
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/viewer_harness.h"

namespace {

// The frame-rate text sits in the bottom-right corner and changes by itself: leave it out.
constexpr int kOverlayWidth = 60;
constexpr int kOverlayHeight = 25;

// A held key moves the view within one nudge; a key that moves it the wrong way never gets there.
constexpr int kMaxNudges = 8;
// Frames between grabs of a view at rest: damped by about half a frame, a glide fades below a
// pixel within a dozen frames.
constexpr int kRestFrames = 10;

bool inOverlay(const RgbImage& image, int x, int y) {
  return x >= image.width - kOverlayWidth && y >= image.height - kOverlayHeight;
}

bool isSky(const RgbImage& image, int x, int y) {
  const RgbImage::Pixel p = image.at(x, y);
  return std::abs(p.r - kClearColour.r) <= 2 && std::abs(p.g - kClearColour.g) <= 2 &&
         std::abs(p.b - kClearColour.b) <= 2;
}

int skyPixels(const RgbImage& image) {
  int n = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (!inOverlay(image, x, y) && isSky(image, x, y)) ++n;
  return n;
}

// Per column, the rows of sky above the first row of scene.
std::vector<int> skyline(const RgbImage& image) {
  std::vector<int> top(image.width, image.height);
  for (int x = 0; x < image.width; ++x)
    for (int y = 0; y < image.height; ++y)
      if (!isSky(image, x, y)) {
        top[x] = y;
        break;
      }
  return top;
}

// The first row from the top that is mostly scene.
int horizonRow(const RgbImage& image) {
  for (int y = 0; y < image.height; ++y) {
    int sky = 0;
    for (int x = 0; x < image.width; ++x) sky += isSky(image, x, y) ? 1 : 0;
    if (2 * sky < image.width) return y;
  }
  return image.height;
}

// The horizontal shift (positive: to the right) that best lays the skyline of `before` onto
// that of `after`.
int skylineShift(const RgbImage& before, const RgbImage& after) {
  const std::vector<int> a = skyline(before), b = skyline(after);
  const int w = static_cast<int>(a.size()), maxShift = w / 2;
  int best = 0;
  double bestError = 1e300;
  for (int s = -maxShift; s <= maxShift; ++s) {
    double error = 0;
    int n = 0;
    for (int x = std::max(0, -s); x < w && x + s < w; ++x, ++n) error += std::abs(a[x] - b[x + s]);
    if (n > 0 && error / n < bestError) {
      bestError = error / n;
      best = s;
    }
  }
  return best;
}

// Seen from the start of the street, walking on brings the houses nearer: `after` shows
// clearly less sky than `before`, three rows' worth at least.
bool walkedForward(const RgbImage& before, const RgbImage& after) {
  return skyPixels(after) < skyPixels(before) - 3 * before.width;
}

bool sameOutsideOverlay(const RgbImage& a, const RgbImage& b) {
  if (a.width != b.width || a.height != b.height || a.width == 0) return false;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (inOverlay(a, x, y)) continue;
      const RgbImage::Pixel p = a.at(x, y), q = b.at(x, y);
      if (p.r != q.r || p.g != q.g || p.b != q.b) return false;
    }
  return true;
}

class CameraWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display.ok());
    std::string why;
    ASSERT_TRUE(startOnDefaultScene(display, folder.path(), viewer, why)) << why;
  }

  // The window once the camera has come to rest: three grabs in a row alike, with frames
  // presented between them.
  RgbImage settled() {
    EXPECT_TRUE(viewer->waitForFrameAfterInput()) << "no frame after the input";
    RgbImage last = viewer->grab();
    int alike = 0;
    for (int i = 0; i < 100 && alike < 2; ++i) {
      if (!viewer->waitForFrames(kRestFrames)) break;
      RgbImage next = viewer->grab();
      alike = sameOutsideOverlay(last, next) ? alike + 1 : 0;
      last = std::move(next);
    }
    if (alike < 2) ADD_FAILURE() << "the view never came to rest";
    return last;
  }

  // Holds `key` until the view first changes, so that at least one frame saw it held however
  // slowly the viewer runs, then lets the camera glide to rest.
  RgbImage nudge(KeySym key, const RgbImage& from) {
    viewer->pressKey(key);
    for (int i = 0; i < 500 && sameOutsideOverlay(from, viewer->grab()); ++i) sleepSeconds(0.002);
    viewer->releaseKey(key);
    return settled();
  }

  // Nudges with `key` until the view satisfies `reached`, a few times at most.
  template <class Reached>
  RgbImage nudgeUntil(KeySym key, const RgbImage& from, Reached reached) {
    RgbImage view = from;
    for (int i = 0; i < kMaxNudges && !reached(view); ++i) view = nudge(key, view);
    return view;
  }

  // Writes both views for a person to compare when the test failed, or when asked to.
  void keep(const RgbImage& before, const RgbImage& after, const char* name) {
    if (::testing::Test::HasFailure() || std::getenv("KEEP_CAMERA_IMAGES")) {
      saveImage(before, std::string(name) + "-before");
      const std::string path = saveImage(after, std::string(name) + "-after");
      std::printf("images of %s: %s\n", name, path.c_str());
    }
  }

  TempDir folder;
  PrivateDisplay display;
  std::unique_ptr<ViewerProcess> viewer;
};

TEST_F(CameraWalk, HoldingWWalksDownTheStreet) {
  const RgbImage before = settled();
  // The houses ahead on both sides come nearer and grow, hiding more of the sky.
  const auto nearer = [&before](const RgbImage& view) { return walkedForward(before, view); };
  const RgbImage after = nudgeUntil(XK_w, before, nearer);
  EXPECT_TRUE(nearer(after)) << "sky " << skyPixels(before) << " -> " << skyPixels(after);
  keep(before, after, "walk-forward");
}

TEST_F(CameraWalk, ATurnsLeftSoTheSceneMovesRight) {
  const RgbImage before = settled();
  const auto movedRight = [&before](const RgbImage& view) {
    return skylineShift(before, view) >= 5;
  };
  const RgbImage after = nudgeUntil(XK_a, before, movedRight);
  EXPECT_TRUE(movedRight(after)) << "shifted by " << skylineShift(before, after);
  keep(before, after, "turn-left");
}

TEST_F(CameraWalk, QLooksUpSoTheSceneMovesDown) {
  const RgbImage before = settled();
  const auto movedDown = [&before](const RgbImage& view) {
    return horizonRow(view) >= horizonRow(before) + 5;
  };
  const RgbImage after = nudgeUntil(XK_q, before, movedDown);
  EXPECT_TRUE(movedDown(after)) << "horizon " << horizonRow(before) << " -> " << horizonRow(after);
  EXPECT_GT(skyPixels(after), skyPixels(before));
  keep(before, after, "look-up");
}

TEST_F(CameraWalk, KeypadMinusRaisesTheEye) {
  const RgbImage before = settled();
  // From above the ridges the houses sink below the horizon, and more sky shows.
  const auto moreSky = [&before](const RgbImage& view) {
    return skyPixels(view) > skyPixels(before) + before.width * 3;
  };
  const RgbImage after = nudgeUntil(XK_KP_Subtract, before, moreSky);
  EXPECT_TRUE(moreSky(after)) << "sky " << skyPixels(before) << " -> " << skyPixels(after);
  keep(before, after, "raise-eye");
}

TEST_F(CameraWalk, ALeftDragTurnsAndTiltsTheView) {
  const RgbImage before = settled();
  // Dragging right turns right, so the scene moves left.
  viewer->drag(1, 100, 100, 160, 100);
  const RgbImage turned = settled();
  EXPECT_LE(skylineShift(before, turned), -5) << "shifted by " << skylineShift(before, turned);
  keep(before, turned, "drag-turn");

  // Dragging up looks up, so the scene moves down.
  viewer->drag(1, 100, 120, 100, 80);
  const RgbImage tilted = settled();
  EXPECT_GE(horizonRow(tilted), horizonRow(turned) + 5)
      << "horizon " << horizonRow(turned) << " -> " << horizonRow(tilted);
  keep(turned, tilted, "drag-tilt");
}

TEST_F(CameraWalk, TheWheelWalksForwardAndBack) {
  const RgbImage before = settled();
  viewer->turnWheel(3, 150, 100);
  const RgbImage nearer = settled();
  EXPECT_TRUE(walkedForward(before, nearer))
      << "sky " << skyPixels(before) << " -> " << skyPixels(nearer);
  keep(before, nearer, "wheel-forward");

  viewer->turnWheel(-3, 150, 100);
  const RgbImage back = settled();
  EXPECT_TRUE(walkedForward(back, nearer))
      << "sky " << skyPixels(nearer) << " -> " << skyPixels(back);
  keep(nearer, back, "wheel-back");
}

TEST_F(CameraWalk, HomeBringsBackTheFirstPicture) {
  const RgbImage first = settled();
  RgbImage moved = nudge(XK_w, first);
  moved = nudge(XK_a, moved);
  moved = nudge(XK_q, moved);
  viewer->drag(1, 100, 100, 130, 90);
  moved = settled();
  ASSERT_FALSE(sameOutsideOverlay(first, moved)) << "the camera never moved";

  viewer->tapKey(XK_Home);
  const RgbImage home = settled();
  EXPECT_TRUE(sameOutsideOverlay(first, home)) << "not the first picture";
  keep(moved, home, "home");
}

}  // namespace
