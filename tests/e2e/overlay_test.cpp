// The frame-rate read-out as the user sees it in the viewer's window.
#include <locale.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/e2e/viewer_harness.h"

namespace {

// The text starts 50 px left of the right edge on a baseline 10 px above the bottom edge;
// its glyphs reach 3 rows below the baseline and 14 rows in all.
constexpr int kTextFromRight = 50, kBaselineFromBottom = 10;
constexpr int kGlyphBelowBaseline = 3, kGlyphHeight = 14;
// "fps " in 10-point Helvetica is 17 px wide; the number starts after it.
constexpr int kNumberFromTextStart = 17;
constexpr RgbImage::Pixel kWhite = {255, 255, 255};

int baselineRow(const RgbImage& image) {
  return image.height - 1 - kBaselineFromBottom;
}

bool inCornerBox(const RgbImage& image, int x, int y) {
  const int base = baselineRow(image);
  return x >= image.width - kTextFromRight && y > base - (kGlyphHeight - kGlyphBelowBaseline) &&
         y <= base + kGlyphBelowBaseline;
}

bool near(RgbImage::Pixel a, RgbImage::Pixel b, int tolerance = 2) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

struct Census {
  int whiteInBox = 0, otherInBox = 0, outsideBox = 0;
};

// Pixels unlike `background`, by where they are and whether they are white.
Census census(const RgbImage& image, std::optional<RgbImage::Pixel> background) {
  Census c;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const RgbImage::Pixel p = image.at(x, y);
      const bool white = near(p, kWhite, 0);
      if (background ? near(p, *background) : !white) continue;
      if (!inCornerBox(image, x, y))
        ++c.outsideBox;
      else if (white)
        ++c.whiteInBox;
      else
        ++c.otherInBox;
    }
  return c;
}

double secondsNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Grabs until the window shows a drawn frame with at least `minWhite` white text pixels.
RgbImage grabFrameWithText(ViewerProcess& viewer, std::optional<RgbImage::Pixel> background,
                           int minWhite, double seconds = 10.0) {
  const double deadline = secondsNow() + seconds;
  RgbImage image;
  do {
    image = viewer.grab();
    const bool drawn =
        image.width > 0 &&
        (!background || near(image.at(image.width / 2, image.height / 2), *background));
    if (drawn && census(image, background).whiteInBox >= minWhite) break;
    sleepSeconds(0.05);
  } while (secondsNow() < deadline);
  return image;
}

// Ink below the baseline to the right of "fps ": a comma's tail, which a point has not.
int inkBelowBaselineInTheNumber(const RgbImage& image) {
  int ink = 0;
  const int firstX = image.width - kTextFromRight + kNumberFromTextStart;
  for (int y = baselineRow(image) + 1; y <= baselineRow(image) + kGlyphBelowBaseline; ++y)
    for (int x = firstX; x < image.width; ++x)
      if (near(image.at(x, y), kWhite, 0)) ++ink;
  return ink;
}

// LC_ALL for the viewers started while it lives.
class LcAll {
 public:
  explicit LcAll(const char* value) {
    if (const char* old = std::getenv("LC_ALL")) old_ = old;
    setenv("LC_ALL", value, 1);
  }
  ~LcAll() { old_ ? setenv("LC_ALL", old_->c_str(), 1) : unsetenv("LC_ALL"); }

 private:
  std::optional<std::string> old_;
};

constexpr int kMinTextPixels = 30;

}  // namespace

TEST(FpsReadOut, OverAnEmptySceneOnlyTheWhiteTextDiffersFromTheClearColour) {
  TempDir folder;  // no scene files: the viewer clears and draws the read-out alone
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  ViewerProcess viewer(display, folder.path());
  ASSERT_TRUE(viewer.waitForWindow()) << viewer.stderrText();

  const RgbImage image = grabFrameWithText(viewer, kClearColour, kMinTextPixels);
  const Census c = census(image, kClearColour);
  EXPECT_GE(c.whiteInBox, kMinTextPixels) << saveImage(image, "fps_empty_scene");
  EXPECT_EQ(c.otherInBox, 0) << "text pixels are pure white "
                             << saveImage(image, "fps_empty_scene");
  EXPECT_EQ(c.outsideBox, 0) << saveImage(image, "fps_empty_scene");
}

TEST(FpsReadOut, TheDefaultSceneShowsTheReadOutInTheCorner) {
  TempDir folder;
  copyDefaultScene(folder.path());
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  ViewerProcess viewer(display, folder.path());
  ASSERT_TRUE(viewer.waitForWindow()) << viewer.stderrText();

  // The village has no pure white of its own: every white pixel is the read-out's.
  const RgbImage image = grabFrameWithText(viewer, std::nullopt, kMinTextPixels);
  const Census c = census(image, std::nullopt);
  EXPECT_GE(c.whiteInBox, kMinTextPixels) << saveImage(image, "fps_default_scene");
  EXPECT_EQ(c.outsideBox, 0) << saveImage(image, "fps_default_scene");
}

TEST(FpsReadOut, TheUsersLocaleGivesTheDecimalSeparator) {
  const locale_t comma = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
  if (comma == static_cast<locale_t>(0)) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  freelocale(comma);

  const char* locales[2] = {"C", "de_DE.UTF-8"};
  RgbImage images[2];
  for (int i = 0; i < 2; ++i) {
    LcAll lcAll(locales[i]);
    TempDir folder;
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    ViewerProcess viewer(display, folder.path());
    ASSERT_TRUE(viewer.waitForWindow()) << viewer.stderrText();
    images[i] = grabFrameWithText(viewer, kClearColour, kMinTextPixels);
  }
  EXPECT_EQ(inkBelowBaselineInTheNumber(images[0]), 0)
      << "a decimal point sits on the baseline " << saveImage(images[0], "fps_locale_C");
  EXPECT_GT(inkBelowBaselineInTheNumber(images[1]), 0)
      << "a decimal comma reaches below it " << saveImage(images[1], "fps_locale_de");
}
