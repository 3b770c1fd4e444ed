// The scene follows the window's size, and the right-click menu switches lighting and
// wireframe, seen on the screen of the real viewer.
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "tests/e2e/viewer_harness.h"

namespace {

using Popup = ViewerProcess::Popup;

constexpr int kLeft = 1, kMiddle = 2, kRight = 3;  // X button numbers
constexpr double kWait = 30.0;                     // seconds for something that must happen
constexpr double kQuiet = 0.5;   // seconds in which something must not happen
constexpr int kMenuItems = 2;    // "&Lighting", then "Wireframe"
constexpr int kLighting = 0, kWireframe = 1;
constexpr int kGlideFrames = 40;  // frames in which a released camera surely comes to rest
constexpr int kWalkFrames = 5;    // frames in which a held key surely moves the camera on
// Pictures of the same view agree on sky or scene at nearly every pixel; the rest is edges
// and the frame-rate text.
constexpr double kSameView = 0.97;

bool isSky(const RgbImage& image, int x, int y) {
  const RgbImage::Pixel p = image.at(x, y);
  return std::abs(p.r - kClearColour.r) <= 2 && std::abs(p.g - kClearColour.g) <= 2 &&
         std::abs(p.b - kClearColour.b) <= 2;
}

int skyCount(const RgbImage& image) {
  return image.width * image.height - image.countDifferent(kClearColour);
}

// Share of `small`'s pixels whose sky-or-scene matches `big` sampled `scale` times as far
// apart, starting at (offsetX, offsetY).
double skyAgreement(const RgbImage& small, const RgbImage& big, double scale, int offsetX = 0,
                    int offsetY = 0) {
  int agree = 0;
  for (int y = 0; y < small.height; ++y)
    for (int x = 0; x < small.width; ++x) {
      const int bx = offsetX + static_cast<int>((x + 0.5) * scale);
      const int by = offsetY + static_cast<int>((y + 0.5) * scale);
      if (bx < big.width && by < big.height && isSky(small, x, y) == isSky(big, bx, by)) ++agree;
    }
  return double(agree) / (small.width * small.height);
}

// Share of pixels that are the same in both; the frame-rate text may differ.
double sameShare(const RgbImage& a, const RgbImage& b) {
  if (a.width != b.width || a.height != b.height) return 0.0;
  int same = 0;
  for (size_t i = 0; i < a.rgb.size(); i += 3)
    if (std::memcmp(&a.rgb[i], &b.rgb[i], 3) == 0) ++same;
  return 3.0 * same / a.rgb.size();
}

// Mean brightness of what is not sky: how lit the scene is.
double sceneBrightness(const RgbImage& image) {
  double sum = 0.0;
  int count = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (!isSky(image, x, y)) {
        const RgbImage::Pixel p = image.at(x, y);
        sum += (p.r + p.g + p.b) / 3.0;
        ++count;
      }
  return count ? sum / count : 0.0;
}

// Of the scene's pixels, the shares whose lit brightness keeps 90 % of the unlit one, and
// that keep less than half of it.
struct ShadeShares {
  double kept = 0.0, darkened = 0.0;
};

ShadeShares shadeShares(const RgbImage& unlit, const RgbImage& lit) {
  constexpr int kDimmest = 30;  // darker pixels, mortar and seams, say little about the face
  int kept = 0, darkened = 0, count = 0;
  for (int y = 0; y < unlit.height; ++y)
    for (int x = 0; x < unlit.width; ++x) {
      const RgbImage::Pixel u = unlit.at(x, y), l = lit.at(x, y);
      const int before = u.r + u.g + u.b, after = l.r + l.g + l.b;
      if (isSky(unlit, x, y) || before < 3 * kDimmest) continue;
      ++count;
      kept += 10 * after >= 9 * before;
      darkened += 2 * after < before;
    }
  if (count == 0) return {};
  return {double(kept) / count, double(darkened) / count};
}

// The frame-rate text's corner, and its pure white pixels.
constexpr int kReadoutWidth = 50, kReadoutHeight = 20;

int whitePixels(const RgbImage& image, int cornerWidth, int cornerHeight) {
  int white = 0;
  for (int y = image.height - cornerHeight; y < image.height; ++y)
    for (int x = image.width - cornerWidth; x < image.width; ++x) {
      const RgbImage::Pixel p = image.at(x, y);
      white += p.r == 255 && p.g == 255 && p.b == 255;
    }
  return white;
}

// The vertical middle of item `index` of the menu, from its top edge.
int itemMiddle(const Popup& menu, int index) {
  return menu.height * (2 * index + 1) / (2 * kMenuItems);
}

// Dark pixels at the left end of item `index`, where its check box is: a check mark adds
// to the box's outline. The menu's own frame is left out.
int checkBoxInk(const RgbImage& menu, int index) {
  constexpr int kFrame = 3, kBoxRight = 20;
  const int top = std::max(kFrame, menu.height * index / kMenuItems);
  const int bottom = std::min(menu.height - kFrame, menu.height * (index + 1) / kMenuItems);
  int ink = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = kFrame; x < kBoxRight && x < menu.width; ++x) {
      const RgbImage::Pixel p = menu.at(x, y);
      if (p.r + p.g + p.b < 3 * 80) ++ink;
    }
  return ink;
}

class ViewMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display.ok());
    copyDefaultScene(dir.path());
    viewer = std::make_unique<ViewerProcess>(display, dir.path());
    ASSERT_TRUE(viewer->waitForWindow()) << viewer->stderrText();
    // The window shows black until start-up has loaded the scene and drawn a frame.
    ASSERT_TRUE(viewer->waitForPixelsOtherThan({0, 0, 0}, 1, kWait));
    ASSERT_TRUE(viewer->waitForSteadyImage(kWait, start));
    keep(start, "start");
    ASSERT_GT(skyCount(start), 0);
    ASSERT_GT(start.countDifferent(kClearColour), 0);
  }

  void TearDown() override {
    // Pictures for a person: always on request, otherwise when something failed.
    if (!HasFailure() && !std::getenv("KEEP_TEST_IMAGES")) return;
    const std::string prefix = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (const auto& [name, image] : kept) saveImage(image, prefix + "_" + name);
  }

  void keep(const RgbImage& image, const std::string& name) { kept.emplace_back(name, image); }

  // Opens the menu with a right click at client point (x, y).
  Popup openMenu(int x, int y) {
    Popup menu;
    viewer->click(kRight, x, y);
    EXPECT_TRUE(viewer->waitForPopup(kWait, &menu)) << "no menu after a right click";
    return menu;
  }

  // The menu once it is drawn: two grabs in a row alike, with its captions on it.
  RgbImage menuImage(const Popup& menu) const {
    constexpr int kCaptionInk = 50;
    RgbImage previous, image;
    for (int i = 0; i < kWait / 0.05; ++i) {
      image = viewer->grabScreen(menu.x, menu.y, menu.width, menu.height);
      if (image.rgb == previous.rgb && image.countDifferent({0, 0, 0}, 80) <
                                           image.width * image.height - kCaptionInk)
        break;
      previous = image;
      sleepSeconds(0.05);
    }
    return image;
  }

  // Clicks item `index` of the open menu and waits for the menu to close.
  void choose(const Popup& menu, int index) {
    int wx = 0, wy = 0;
    viewer->rootPosition(wx, wy);
    viewer->click(kLeft, menu.x + menu.width / 2 - wx, menu.y + itemMiddle(menu, index) - wy);
    EXPECT_TRUE(waitForMenuClosed()) << "the menu stayed open after choosing item " << index;
  }

  bool waitForMenuClosed() {
    for (int i = 0; i < kWait / 0.05; ++i) {
      Popup open;
      if (!viewer->findPopup(open)) return true;
      sleepSeconds(0.05);
    }
    return false;
  }

  // Holds W down until the view has changed; false when it never does.
  bool walkForward() {
    viewer->pressKey(XK_w);
    for (int i = 0; i < kWait / 0.05; ++i) {
      sleepSeconds(0.05);
      if (sameShare(start, viewer->grab()) < 0.99) return true;
    }
    return false;
  }

  RgbImage steady(const char* name) {
    RgbImage image;
    EXPECT_TRUE(viewer->waitForSteadyImage(kWait, image)) << name << " never settled";
    keep(image, name);
    return image;
  }

  TempDir dir;
  PrivateDisplay display;
  std::unique_ptr<ViewerProcess> viewer;
  RgbImage start;  // the first settled frame, at the size the window was made with
  std::vector<std::pair<std::string, RgbImage>> kept;
};

TEST_F(ViewMenuTest, ResizedWindowIsFilledAndKeepsItsProportions) {
  const int w = start.width, h = start.height;

  // Twice the size: the same picture, twice as large, from corner to corner.
  viewer->resizeWindow(2 * w, 2 * h);
  RgbImage doubled;
  ASSERT_TRUE(viewer->waitForSteadyImage(kWait, doubled, 2 * w, 2 * h));
  keep(doubled, "doubled");
  EXPECT_GT(skyAgreement(start, doubled, 2.0), kSameView);

  // Twice as wide: the height sets the scale, so the middle is the first picture unstretched
  // and the sides show more of the scene.
  viewer->resizeWindow(2 * w, h);
  RgbImage wide;
  ASSERT_TRUE(viewer->waitForSteadyImage(kWait, wide, 2 * w, h));
  keep(wide, "wide");
  EXPECT_GT(skyAgreement(start, wide, 1.0, w / 2), kSameView);
  EXPECT_LT(skyAgreement(start, wide, 2.0), kSameView) << "the wide picture is stretched";

  // Back to the first size: the first picture again.
  viewer->resizeWindow(w, h);
  RgbImage back;
  ASSERT_TRUE(viewer->waitForSteadyImage(kWait, back, w, h));
  keep(back, "back");
  EXPECT_GT(sameShare(start, back), kSameView);
}

TEST_F(ViewMenuTest, MinimizedViewerKeepsRunningAndRestoresToItsNewSize) {
  const int w = start.width, h = start.height;
  viewer->minimize();
  viewer->resizeWindow(2 * w, h);  // a size change that arrives while minimized
  sleepSeconds(kQuiet);
  ASSERT_TRUE(viewer->running()) << viewer->stderrText();

  viewer->restore();
  RgbImage restored;
  ASSERT_TRUE(viewer->waitForSteadyImage(kWait, restored, 2 * w, h));
  keep(restored, "restored");
  EXPECT_GT(skyAgreement(start, restored, 1.0, w / 2), kSameView);
  EXPECT_LT(skyAgreement(start, restored, 2.0), kSameView) << "restored with the old aspect";
}

TEST_F(ViewMenuTest, RightClickOpensTheMenuAtThePointerAndEscapeClosesItUnchanged) {
  constexpr int kX = 100, kY = 80;
  const Popup menu = openMenu(kX, kY);
  int wx = 0, wy = 0;
  viewer->rootPosition(wx, wy);
  EXPECT_NEAR(menu.x, wx + kX, 2);
  EXPECT_NEAR(menu.y, wy + kY, 2);
  const RgbImage shown = menuImage(menu);
  keep(shown, "menu");
  EXPECT_EQ(checkBoxInk(shown, kLighting), checkBoxInk(shown, kWireframe))
      << "both items start unchecked";
  keep(viewer->grabScreen(wx, wy, start.width, start.height), "menu_on_window");

  // Escape belongs to the open menu: it closes it and does not end the program.
  viewer->tapKey(XK_Escape);
  EXPECT_TRUE(waitForMenuClosed());
  sleepSeconds(kQuiet);
  // Frames drawn after the Escape went in: the loop goes on.
  EXPECT_TRUE(viewer->waitForFrameAfterInput(kWait)) << "no frame after the menu closed";
  ASSERT_TRUE(viewer->running()) << "Escape in the menu ended the viewer";
  EXPECT_GT(sameShare(start, steady("closed")), kSameView);

  // With the menu gone, Escape ends the program as usual.
  viewer->tapKey(XK_Escape);
  int status = -1;
  ASSERT_TRUE(viewer->waitForExit(kWait, status));
  EXPECT_EQ(status, 0);
}

TEST_F(ViewMenuTest, WireframeDrawsOutlinesAndTogglesItsCheckMark) {
  const int area = start.width * start.height;
  choose(openMenu(60, 60), kWireframe);
  const RgbImage lines = steady("wireframe");
  EXPECT_GT(skyCount(lines), skyCount(start) + area / 5) << "the faces are still filled";
  EXPECT_GT(lines.countDifferent(kClearColour), area / 100) << "no outlines drawn";

  const Popup menu = openMenu(60, 60);
  const RgbImage shown = menuImage(menu);
  keep(shown, "menu_wireframe_checked");
  EXPECT_GT(checkBoxInk(shown, kWireframe), checkBoxInk(shown, kLighting) + 5);

  choose(menu, kWireframe);
  EXPECT_GT(sameShare(start, steady("filled_again")), kSameView);
  const RgbImage unchecked = menuImage(openMenu(60, 60));
  keep(unchecked, "menu_unchecked_again");
  EXPECT_EQ(checkBoxInk(unchecked, kWireframe), checkBoxInk(unchecked, kLighting));
}

TEST_F(ViewMenuTest, LightingShadesTheSceneAndItsAccessKeyTurnsItOff) {
  const double unlit = sceneBrightness(start);
  choose(openMenu(60, 60), kLighting);
  const RgbImage lit = steady("lighting");
  EXPECT_GE(sceneBrightness(lit), unlit / 2) << "unlit brightness " << unlit;
  EXPECT_LT(sceneBrightness(lit), unlit) << "lighting changed nothing";
  EXPECT_NEAR(skyCount(lit), skyCount(start), start.width * start.height / 100)
      << "the background changed with the lighting";
  // The same view lit and unlit: faces turned to the eye keep their brightness, faces
  // turned aside from it lose much of it.
  const ShadeShares shades = shadeShares(start, lit);
  EXPECT_GT(shades.kept, 0.05) << "no face is lit as brightly as unlit";
  EXPECT_GT(shades.darkened, 0.05) << "no face is shaded darker than the others";
  EXPECT_GE(whitePixels(lit, kReadoutWidth, kReadoutHeight), 10)
      << "the frame-rate text is no longer white";

  const Popup menu = openMenu(60, 60);
  const RgbImage shown = menuImage(menu);
  keep(shown, "menu_lighting_checked");
  EXPECT_GT(checkBoxInk(shown, kLighting), checkBoxInk(shown, kWireframe) + 5);

  // L is the lighting item's access key.
  viewer->tapKey(XK_l);
  EXPECT_TRUE(waitForMenuClosed());
  EXPECT_GT(sameShare(start, steady("unlit_again")), kSameView);
  ASSERT_TRUE(viewer->running());
}

TEST_F(ViewMenuTest, LeftAndMiddleClicksOpenNothing) {
  for (const int button : {kLeft, kMiddle}) {
    viewer->click(button, 100, 80);
    // A pop-up would hold the frame loop: frames after the click show it was taken in.
    EXPECT_TRUE(viewer->waitForFrameAfterInput(kWait)) << "button " << button << " held the loop";
    EXPECT_TRUE(viewer->noPopupFor(kQuiet)) << "button " << button << " opened a pop-up";
  }
  EXPECT_GT(sameShare(start, steady("after_clicks")), kSameView);
}

TEST_F(ViewMenuTest, ClickOutsideTheMenuClosesItWithoutChange) {
  int wx = 0, wy = 0;
  viewer->rootPosition(wx, wy);
  // A point in the client area away from the menu, and one outside the window.
  for (const auto& [x, y] : {std::pair{start.width - 20, start.height - 20},
                             {start.width + 100, start.height + 100}}) {
    const Popup menu = openMenu(20, 20);
    ASSERT_FALSE(wx + x >= menu.x && wx + x < menu.x + menu.width && wy + y >= menu.y &&
                 wy + y < menu.y + menu.height);
    viewer->click(kLeft, x, y);
    EXPECT_TRUE(waitForMenuClosed()) << "a click at " << x << ", " << y;
  }
  EXPECT_GT(sameShare(start, steady("after_outside_clicks")), kSameView);
  const RgbImage shown = menuImage(openMenu(20, 20));
  EXPECT_EQ(checkBoxInk(shown, kLighting), checkBoxInk(shown, kWireframe));
}

TEST_F(ViewMenuTest, TheReleaseThatOpensTheMenuPicksNothing) {
  // Fill the screen down to its corner, so the menu cannot open beside the pointer and is
  // moved under it instead.
  int wx = 0, wy = 0;
  viewer->rootPosition(wx, wy);
  const int w = DisplayWidth(display.x(), 0) - wx, h = DisplayHeight(display.x(), 0) - wy;
  viewer->resizeWindow(w, h);
  RgbImage before;
  ASSERT_TRUE(viewer->waitForSteadyImage(kWait, before, w, h));

  const int px = w - 4, py = h - 4;
  const Popup menu = openMenu(px, py);
  ASSERT_TRUE(wx + px >= menu.x && wx + px < menu.x + menu.width && wy + py >= menu.y &&
              wy + py < menu.y + menu.height)
      << "the menu opened beside the pointer, so this test shows nothing";
  keep(viewer->grabScreen(menu.x - 20, menu.y - 20, menu.width + 20, menu.height + 20),
       "menu_under_pointer");
  EXPECT_FALSE(viewer->noPopupFor(kQuiet)) << "the opening release chose an item";

  viewer->tapKey(XK_Escape);
  EXPECT_TRUE(waitForMenuClosed());
  RgbImage after;
  ASSERT_TRUE(viewer->waitForSteadyImage(kWait, after, w, h));
  keep(after, "after");
  EXPECT_GT(sameShare(before, after), kSameView);
}

TEST_F(ViewMenuTest, FrameLoopWaitsWhileTheMenuIsOpen) {
  // Walk forward, so each frame differs from the one before.
  ASSERT_TRUE(walkForward()) << "W did not move the camera";

  const Popup menu = openMenu(10, 10);
  int wx = 0, wy = 0;
  viewer->rootPosition(wx, wy);
  // Rows below the menu, so that the menu drawing itself is not taken for a frame.
  const size_t below = static_cast<size_t>(menu.y + menu.height - wy + 2) * start.width * 3;
  const auto scene = [&](const RgbImage& image) {
    return std::vector<uint8_t>(image.rgb.begin() + below, image.rgb.end());
  };
  const RgbImage first = viewer->grab();
  sleepSeconds(kQuiet);
  const RgbImage second = viewer->grab();
  keep(second, "paused");
  EXPECT_TRUE(scene(first) == scene(second)) << "frames were drawn while the menu was open";

  viewer->tapKey(XK_Escape);
  EXPECT_TRUE(waitForMenuClosed());
  bool resumed = false;
  for (int i = 0; i < kWait / 0.05 && !resumed; ++i) {
    sleepSeconds(0.05);
    resumed = scene(viewer->grab()) != scene(second);
  }
  EXPECT_TRUE(resumed) << "the frame loop did not go on after the menu closed";
  viewer->releaseKey(XK_w);
  EXPECT_TRUE(viewer->running());
}

}  // namespace

namespace {

TEST_F(ViewMenuTest, AKeyReleasedWhileTheMenuIsOpenDoesNotStayDown) {
  ASSERT_TRUE(walkForward()) << "W did not move the camera";

  openMenu(10, 10);
  viewer->releaseKey(XK_w);  // the menu has the keyboard now
  viewer->tapKey(XK_Escape);
  ASSERT_TRUE(waitForMenuClosed());

  // Released, the camera glides to a stop within a few dozen frames; held, it walks on.
  sleepSeconds(kQuiet);
  ASSERT_TRUE(viewer->waitForFrameAfterInput(kWait));
  ASSERT_TRUE(viewer->waitForFrames(kGlideFrames, kWait));
  const RgbImage first = viewer->grab();
  sleepSeconds(0.2);
  ASSERT_TRUE(viewer->waitForFrames(kWalkFrames, kWait));
  const RgbImage second = viewer->grab();
  keep(first, "first");
  keep(second, "second");
  EXPECT_GT(sameShare(first, second), kSameView) << "the camera kept walking: W stayed down";
  EXPECT_TRUE(viewer->running());
}

}  // namespace
