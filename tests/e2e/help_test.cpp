// H and F1 show and hide the panel of keys over the scene, in the real viewer's window.
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/e2e/viewer_harness.h"

namespace {

// The frame-rate text's corner changes by itself: left out of every comparison.
constexpr int kReadoutWidth = 60, kReadoutHeight = 25;
// The panel's top-left corner, pixels from the window's.
constexpr int kPanelMargin = 8;

bool inReadout(const RgbImage& image, int x, int y) {
  return x >= image.width - kReadoutWidth && y >= image.height - kReadoutHeight;
}

// How `after` differs from `before` outside the read-out's corner.
struct Change {
  int count = 0, minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
  int white = 0;                                     // pure white pixels among the changed ones
  double brightnessBefore = 0, brightnessAfter = 0;  // summed over the changed pixels
};

Change change(const RgbImage& before, const RgbImage& after) {
  Change c;
  for (int y = 0; y < before.height; ++y)
    for (int x = 0; x < before.width; ++x) {
      const RgbImage::Pixel p = before.at(x, y), q = after.at(x, y);
      if (inReadout(before, x, y) || (p.r == q.r && p.g == q.g && p.b == q.b)) continue;
      ++c.count;
      c.minX = std::min(c.minX, x), c.maxX = std::max(c.maxX, x);
      c.minY = std::min(c.minY, y), c.maxY = std::max(c.maxY, y);
      c.white += q.r == 255 && q.g == 255 && q.b == 255;
      c.brightnessBefore += p.r + p.g + p.b;
      c.brightnessAfter += q.r + q.g + q.b;
    }
  return c;
}

class HelpOverlay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display.ok());
    std::string why;
    ASSERT_TRUE(startOnDefaultScene(display, folder.path(), viewer, why)) << why;
    ASSERT_TRUE(viewer->waitForSteadyImage(10.0, start));
  }

  // The picture once a tap of `key` has been drawn.
  RgbImage afterTap(KeySym key) {
    viewer->tapKey(key);
    RgbImage image;
    EXPECT_TRUE(viewer->waitForSteadyImage(10.0, image)) << "never settled";
    return image;
  }

  TempDir folder;
  PrivateDisplay display;
  std::unique_ptr<ViewerProcess> viewer;
  RgbImage start;
};

TEST_F(HelpOverlay, HAndF1ShowTheKeysOnADarkPanelAndHideThemAgain) {
  for (KeySym key : {XK_h, XK_F1}) {
    SCOPED_TRACE(key == XK_h ? "H" : "F1");
    const RgbImage shown = afterTap(key);
    const Change panel = change(start, shown);
    // A panel from the top-left margin, with its text in white, darkening what it covers.
    EXPECT_EQ(panel.minX, kPanelMargin) << saveImage(shown, "help_shown");
    EXPECT_EQ(panel.minY, kPanelMargin) << saveImage(shown, "help_shown");
    EXPECT_GT(panel.white, 300) << "too little text " << saveImage(shown, "help_shown");
    EXPECT_LT(panel.brightnessAfter, 0.7 * panel.brightnessBefore)
        << "the panel does not darken the scene " << saveImage(shown, "help_shown");
    // Most of what it covers changed: a filled box, not a few letters.
    const int area = (panel.maxX - panel.minX + 1) * (panel.maxY - panel.minY + 1);
    EXPECT_GT(panel.count, area * 9 / 10) << saveImage(shown, "help_shown");
    // Ten lines of text fit in the window the viewer opens with, clear of the read-out.
    EXPECT_LT(panel.maxX, start.width - kPanelMargin);
    EXPECT_LT(panel.maxY, start.height - kReadoutHeight);

    const RgbImage hidden = afterTap(key);
    EXPECT_EQ(change(start, hidden).count, 0)
        << "the panel stayed " << saveImage(hidden, "help_hidden");
  }
  EXPECT_TRUE(viewer->running());
}

}  // namespace
