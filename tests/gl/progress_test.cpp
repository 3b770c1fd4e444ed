// The progress panel of a scene being opened: its layout, its line and its pixels.
#include "render/progress.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/bitmap_font.h"
#include "tests/gl/offscreen_context.h"

namespace {

constexpr int kWidth = 320, kHeight = 200;
constexpr uint8_t kBackground = 200;

bool grey(RgbImage::Pixel p, int value, int tolerance) {
  return std::abs(p.r - value) <= tolerance && std::abs(p.g - value) <= tolerance &&
         std::abs(p.b - value) <= tolerance;
}

// Where the image is not the background, or is pure white.
struct Extent {
  int minX = kWidth, maxX = -1, minY = kHeight, maxY = -1;
  void add(int x, int y) {
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
};

}  // namespace

TEST(ProgressBoxLayout, CentredInsideTheMarginsWithTheBarDoneByThePercent) {
  struct Case {
    int width, height, percent;
    int expectedWidth;  // of the panel
    int doneTenths;     // of the bar's inside, 0 to 10
  };
  const int barHeight = 2 * kPanelPadding + kPanelLineHeight + kProgressBarGap + kProgressBarHeight;
  const Case cases[] = {
      {312, 213, -1, 312 - 2 * kPanelMargin, 0},  // the default window, nothing known yet
      {312, 213, 0, 312 - 2 * kPanelMargin, 0},
      {1024, 768, 50, kProgressWidest, 5},
      {1024, 768, 100, kProgressWidest, 10},
      {1024, 768, 250, kProgressWidest, 10},  // never past the end
      {10, 10, 30, 0, 0},                     // no room: nothing drawn wider than it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                 std::to_string(c.percent));
    const ProgressBox box = progressBox(c.width, c.height, c.percent);
    EXPECT_EQ(box.right - box.left, c.expectedWidth);
    EXPECT_EQ(box.left + box.right, c.width - (c.width - c.expectedWidth) % 2);
    EXPECT_EQ(box.bottom - box.top, barHeight);
    EXPECT_LE(std::abs((box.top + box.bottom) - c.height), 1);
    EXPECT_GE(box.barLeft, box.left);
    EXPECT_LE(box.barRight, box.right);
    EXPECT_LT(box.baseline, box.barTop);
    EXPECT_EQ(box.barBottom + kPanelPadding, box.bottom);
    EXPECT_EQ(box.filledRight, box.barLeft + (box.barRight - box.barLeft) * c.doneTenths / 10);
  }
}

namespace {

// Six pixels a character, as a fixed-width font would measure.
int sixEach(const char* text) {
  return 6 * static_cast<int>(std::string(text).size());
}

}  // namespace

TEST(ProgressLine, TheNameWithThePercentCutAtTheFrontAndInTheFontsGlyphs) {
  struct Case {
    const char* name;
    int percent, maxWidth;
    std::string line;
  };
  const Case cases[] = {
      {"house.glb", 37, 300, "Opening house.glb  37 %"},
      {"house.glb", -1, 300, "Opening house.glb"},
      {"house.glb", 140, 300, "Opening house.glb  100 %"},
      // Too wide: the front of the name goes, its end (the extension) stays.
      {"a-very-long-name-of-a-model.glb", 5, 6 * 30, "Opening ...of-a-model.glb  5 %"},
      // Latin-1 letters have glyphs; other characters, broken UTF-8 and controls are '?'.
      {"Mod\xc3\xa8le.obj", 0, 300, "Opening Mod\xe8le.obj  0 %"},
      {"\xe2\x98\x83 snow\x01\n.ply", 0, 300, "Opening ? snow??.ply  0 %"},
      {"\xc3(.stl", 0, 300, "Opening ?(.stl  0 %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = progressLine(c.name, c.percent, c.maxWidth, sixEach);
    EXPECT_EQ(line, c.line);
    EXPECT_LE(sixEach(line.c_str()), c.maxWidth);
  }
}

TEST(ProgressPanel, ADarkBoxWithTheNameAndABarDoneFromTheLeftOverTheScene) {
  OffscreenContext ctx(kWidth, kHeight);
  ASSERT_CONTEXT(ctx);
  std::string failure;
  ASSERT_TRUE(platform::initBitmapFontWithoutDisplay(failure) || platform::initBitmapFont(failure))
      << failure;
  // Over a lit, wireframe, depth-tested scene: the panel is filled whatever it left.
  const float c = kBackground / 255.0f;
  glClearColor(c, c, c, 0.0f);
  glClearDepth(0.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  drawProgress("house.glb", 50);
  const RgbImage image = ctx.readPixels();
  const ProgressBox box = progressBox(kWidth, kHeight, 50);
  const int shadedValue = static_cast<int>(kBackground * (1.0f - kPanelShade) + 0.5f);
  Extent shaded, text;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (!grey(image.at(x, y), kBackground, 0)) shaded.add(x, y);
      if (y < box.barTop && grey(image.at(x, y), 255, 0)) text.add(x, y);
    }
  EXPECT_EQ(shaded.minX, box.left) << saveImage(image, "progress_panel");
  EXPECT_EQ(shaded.maxX, box.right - 1);
  EXPECT_EQ(shaded.minY, box.top);
  EXPECT_EQ(shaded.maxY, box.bottom - 1);
  EXPECT_TRUE(grey(image.at(box.left + 1, box.top + 1), shadedValue, 2));
  // The line of text is white, inside the padding, above the bar.
  EXPECT_GE(text.minX, box.left + kPanelPadding) << saveImage(image, "progress_panel");
  EXPECT_GT(text.maxX - text.minX, 60);
  EXPECT_GE(text.minY, box.top + kPanelPadding - 1);
  // The bar's frame is white all round; inside it, white up to the half and shaded after.
  const int middle = (box.barTop + box.barBottom) / 2;
  for (const auto& [x, y] : {std::pair{box.barLeft, middle}, std::pair{box.barRight - 1, middle},
                             std::pair{(box.barLeft + box.barRight) / 2, box.barTop},
                             std::pair{box.barRight - 3, box.barBottom - 1}})
    EXPECT_TRUE(grey(image.at(x, y), 255, 0))
        << x << "," << y << saveImage(image, "progress_panel");
  EXPECT_TRUE(grey(image.at(box.filledRight - 2, middle), 255, 0));
  EXPECT_TRUE(grey(image.at(box.filledRight + 2, middle), shadedValue, 2));
  EXPECT_TRUE(grey(image.at(box.barRight - 3, middle), shadedValue, 2));
}
