// Images larger than a texture may be: scaled down to fit, never failing the model.
#include <gtest/gtest.h>

#include "import/model_import.h"
#include "scene/image_fit.h"
#include "scene/limits.h"
#include "tests/support/model_files.h"

namespace {

// Builds an image of one colour by repeating the first bpp bytes of pixel, in blue, green, red
// order, so the fourth byte counts only when bpp is 4. Any bpp other than 4 gets the three-byte
// formats.
TextureImage plainImage(int32_t width, int32_t height, int bpp, const uint8_t (&pixel)[4]) {
  TextureImage image;
  image.width = width;
  image.height = height;
  image.bytesPerPixel = bpp;
  image.pixelFormat = bpp == 4 ? kFormatBgra : kFormatBgr;
  image.internalFormat = bpp == 4 ? kFormatCompressedRgba : kFormatCompressedRgb;
  image.pixels = ZeroedArray<uint8_t>::allocate(static_cast<size_t>(width) * height * bpp);
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = pixel[i % bpp];
  return image;
}

}  // namespace

TEST(ImageFit, TheLongerSideComesToTheLimitAndTheShapeIsKept) {
  struct Case {
    int32_t width, height, maxSide, fitWidth, fitHeight;
  };
  // The shorter side is rounded to the nearest pixel: 4 * 8192 / 8200 is 3.996 and gives 4, while
  // 3333 * 100 / 10000 is 33.33 and gives 33. It never drops to zero, so 32767 x 1 keeps a height
  // of 1 though the quotient is 0.25. Sides already within the limit, such as 3 x 2, are not
  // enlarged.
  const Case cases[] = {
      {8200, 4, 8192, 8192, 4},        {4, 8200, 8192, 4, 8192},       {32767, 1, 8192, 8192, 1},
      {16384, 8192, 4096, 4096, 2048}, {8192, 8192, 8192, 8192, 8192}, {3, 2, 8192, 3, 2},
      {10000, 3333, 100, 100, 33},
  };
  for (const Case& c : cases) {
    int32_t w = 0, h = 0;
    fittedSides(c.width, c.height, c.maxSide, w, h);
    EXPECT_EQ(w, c.fitWidth) << c.width << " x " << c.height;
    EXPECT_EQ(h, c.fitHeight) << c.width << " x " << c.height;
  }
}

TEST(ImageFit, AScaledImageKeepsItsColourAlphaAndFormat) {
  // One colour, blue 10, green 120, red 250, and alpha 77 when there is one.
  const uint8_t colour[4] = {10, 120, 250, 77};
  for (int bpp : {3, 4}) {
    const TextureImage big = plainImage(300, 20, bpp, colour);
    // The longer side goes from 300 to 64, and 20 * 64 / 300 = 4.27 gives the height of 4.
    const TextureImage small = fitImage(big, 64);
    ASSERT_EQ(small.width, 64) << bpp;
    ASSERT_EQ(small.height, 4) << bpp;
    EXPECT_EQ(small.bytesPerPixel, bpp);
    EXPECT_EQ(small.pixelFormat, big.pixelFormat);
    EXPECT_EQ(small.internalFormat, big.internalFormat);
    ASSERT_EQ(small.pixels.size(), size_t{64} * 4 * bpp);
    // Averaging equal pixels may still round, hence the tolerance of one step. A swap of channels
    // would show, as the four values lie far apart.
    for (size_t i = 0; i < small.pixels.size(); ++i)
      ASSERT_NEAR(small.pixels[i], colour[i % bpp], 1) << bpp << " byte " << i;
  }
}

// A model's image between the longest texture side and the longest image side imports,
// scaled down, with a warning naming the image.
TEST(ModelImport, AnImageOverTheLongestTextureSideIsScaledDownNotFailingTheModel) {
  TempDir dir;
  writeText(dir, "wide.obj",
            "mtllib wide.mtl\nusemtl m\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
            "f 1/1 2/2 3/3\n");
  writeText(dir, "wide.mtl", "newmtl m\nmap_Kd wide.png\n");
  // Just eight pixels too wide, so the height of 4 scales to slightly under 4 and rounds back to
  // it.
  const int32_t width = kMaxTextureSide + 8;
  dir.write("wide.png", pngBytes(width, 4, 3, std::vector<uint8_t>(size_t(width) * 4 * 3, 90)));
  const ImportResult s = importModel(dir.file("wide.obj"), {});
  ASSERT_TRUE(s.ok) << s.error;
  const SlotImage* slot = findSlot(s, 0);
  // Stops here when the slot got no image, because the lines below dereference the pointer.
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->image.width, kMaxTextureSide);
  EXPECT_EQ(slot->image.height, 4);
  EXPECT_TRUE(warned(s, "wide.png is " + std::to_string(width) + " x 4 pixels, scaled down to " +
                            std::to_string(kMaxTextureSide) + " x 4"));
}
