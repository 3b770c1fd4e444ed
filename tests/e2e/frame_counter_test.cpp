// The count of presented frames that the viewer publishes for its tests, and the waits built
// on it: they wait for what the viewer drew, however fast or slowly it draws.
#include "platform/frame_counter.h"

#include <X11/keysym.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "tests/e2e/viewer_harness.h"

namespace {

constexpr int kRight = 3;       // X button number
constexpr double kWait = 30.0;  // seconds for something that must happen
constexpr double kQuiet = 0.3;  // seconds in which something must not happen
constexpr RgbImage::Pixel kWhite = {255, 255, 255};
// The frame-rate text's corner: white pixels there are drawn by a frame at the current size.
constexpr int kCornerWidth = 50, kCornerHeight = 16;

// One environment variable for the viewers started while it lives.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedVariable() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

int whiteInCorner(const RgbImage& image) {
  int white = 0;
  for (int y = image.height - kCornerHeight; y < image.height; ++y)
    for (int x = image.width - kCornerWidth; x < image.width; ++x) {
      const RgbImage::Pixel p = image.at(x, y);
      white += p.r == kWhite.r && p.g == kWhite.g && p.b == kWhite.b;
    }
  return white;
}

int skyInRow(const RgbImage& image, int y) {
  int sky = 0;
  for (int x = 0; x < image.width; ++x) {
    const RgbImage::Pixel p = image.at(x, y);
    sky += p.r == kClearColour.r && p.g == kClearColour.g && p.b == kClearColour.b;
  }
  return sky;
}

class FrameCounter : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display.ok());
    copyDefaultScene(folder.path());
    viewer = std::make_unique<ViewerProcess>(display, folder.path());
    ASSERT_TRUE(viewer->waitForWindow(kWait)) << viewer->stderrText();
  }

  TempDir folder;
  PrivateDisplay display;
  std::unique_ptr<ViewerProcess> viewer;
};

TEST_F(FrameCounter, GrowsWithEachFrameAndHoldsWhileTheMenuIsOpen) {
  ASSERT_TRUE(viewer->waitForFrames(1, kWait)) << viewer->stderrText();
  const long first = viewer->framesPresented();
  EXPECT_GT(first, 0);
  ASSERT_TRUE(viewer->waitForFrames(30, kWait));
  EXPECT_GE(viewer->framesPresented(), first + 30);

  // The frame loop waits while the pop-up menu runs its own loop: no frame is presented.
  viewer->click(kRight, 40, 40);
  ASSERT_TRUE(viewer->waitForPopup(kWait)) << "no menu after a right click";
  const long open = viewer->framesPresented();
  sleepSeconds(kQuiet);
  EXPECT_EQ(viewer->framesPresented(), open) << "frames presented while the menu was open";

  viewer->tapKey(XK_Escape);
  EXPECT_TRUE(viewer->waitForFrames(1, kWait)) << "no frame after the menu closed";
  EXPECT_TRUE(viewer->running());
}

TEST_F(FrameCounter, TheFrameAfterAResizeIsDrawnAtTheNewSize) {
  ASSERT_TRUE(viewer->waitForFrames(1, kWait));
  int w = 0, h = 0;
  viewer->clientSize(w, h);
  for (const auto& [width, height] : {std::pair{2 * w, 2 * h}, {w + 37, h}, {w, h}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    ASSERT_TRUE(viewer->waitForFrameAfter([&] { viewer->resizeWindow(width, height); }, kWait));
    // No waiting for the picture itself: the grab is of a frame drawn after the resize.
    const RgbImage image = viewer->grab();
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    EXPECT_EQ(skyInRow(image, 1), width)
        << "the top row is not all sky: " << saveImage(image, "frame_after_resize");
    EXPECT_GT(whiteInCorner(image), 0)
        << "no frame-rate text in the new corner: " << saveImage(image, "frame_after_resize");
  }
}

TEST(FrameCounterOff, NothingIsPublishedUnlessTheEnvironmentAsks) {
  ScopedVariable off(platform::kFrameCounterVariable, "0");
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  TempDir folder;
  copyDefaultScene(folder.path());
  ViewerProcess viewer(display, folder.path());
  ASSERT_TRUE(viewer.waitForWindow(kWait)) << viewer.stderrText();
  // Drawn frames, but no count: the window shows the scene while the property stays away.
  ASSERT_TRUE(viewer.waitForPixelsOtherThan({0, 0, 0}, 1000, kWait));
  EXPECT_EQ(viewer.framesPresented(), 0);
  sleepSeconds(kQuiet);
  EXPECT_EQ(viewer.framesPresented(), 0);
  EXPECT_TRUE(viewer.running());
}

}  // namespace
