/*
 * Checks the icon drawing by sampling single pixels of the RGBA bytes that iconPixels returns. One
 * test compares exact colours at 64 pixels; the next repeats a few probes at each entry of
 * kIconSizes, with coordinates scaled to the size. Both read through pixel(), which checks no
 * bounds, so each asserts the buffer's length first. The viewerIcons list is then held to the same
 * drawings, in the order of kIconSizes.
 */
#include "app/icon.h"

#include <gtest/gtest.h>

namespace {

struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

// Rows run from the top with no padding, four bytes a pixel: at size 64, (32, 4) starts at byte (4
// * 64 + 32) * 4 = 1152.
Rgba pixel(const std::vector<uint8_t>& rgba, int size, int x, int y) {
  const uint8_t* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

}  // namespace

// Points well inside each shape of the drawing, at 64 pixels, where one pixel is one unit.
TEST(Icon, EachShapeHasItsColourAndTheCornerIsClear) {
  struct Case {
    const char* name;
    int x, y;
    Rgba colour;
  } cases[] = {{"the rounded corner", 0, 0, {0, 0, 0, 0}},
               {"sky", 32, 4, {0x1a, 0x33, 0x80, 255}},
               {"sky beside the roof", 5, 25, {0x1a, 0x33, 0x80, 255}},
               {"roof tiles", 32, 24, {0x8a, 0x3a, 0x2a, 255}},
               {"roof edge", 32, 14, {0x5c, 0x22, 0x18, 255}},
               {"bricks", 19, 33, {0xa3, 0x3b, 0x28, 255}},
               {"a mortar row", 19, 35, {0xbe, 0xba, 0xaf, 255}},
               {"grass", 32, 58, {0x4c, 0x8c, 0x34, 255}},
               {"grass to the square corner", 0, 63, {0x4c, 0x8c, 0x34, 255}}};
  const std::vector<uint8_t> icon = iconPixels(64);
  ASSERT_EQ(icon.size(), 64u * 64u * 4u);
  for (const Case& c : cases) EXPECT_EQ(pixel(icon, 64, c.x, c.y), c.colour) << c.name;
}

TEST(Icon, EverySizeIsTheSameDrawing) {
  for (int size : kIconSizes) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> icon = iconPixels(size);
    ASSERT_EQ(icon.size(), static_cast<size_t>(size) * size * 4);
    // Only less than opaque is asked, since a corner pixel may be partly covered at some sizes.
    EXPECT_LT(pixel(icon, size, 0, 0).a, 255) << "the corner is rounded";
    EXPECT_EQ(pixel(icon, size, size / 2, size - 1), (Rgba{0x4c, 0x8c, 0x34, 255}));
    // At size 64 this is (32, 4), the sky point of the test above.
    EXPECT_EQ(pixel(icon, size, size / 2, size / 16), (Rgba{0x1a, 0x33, 0x80, 255}));
  }
  const auto icons = viewerIcons();
  ASSERT_EQ(icons.size(), std::size(kIconSizes));
  for (size_t i = 0; i < icons.size(); ++i) EXPECT_EQ(icons[i].rgba, iconPixels(kIconSizes[i]));
}

TEST(Icon, TheWindowGetsTheDrawingInEverySize) {
  const std::vector<platform::IconImage> icons = viewerIcons();
  ASSERT_EQ(icons.size(), std::size(kIconSizes));
  for (size_t i = 0; i < icons.size(); ++i) {
    EXPECT_EQ(icons[i].size, kIconSizes[i]);
    EXPECT_TRUE(icons[i].rgba == iconPixels(kIconSizes[i])) << "size " << kIconSizes[i];
  }
}
