/*
 * Turns the bytes of an image file into a TgaImage, or makes a small one of a single colour.
 * decodeImage checks the size in the image's header before it has the pixels decoded, then flips
 * the rows and swaps the channels in one copy. It fills its output only after decoding has
 * succeeded.
 */
#include "tools/image_import.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// TGA stores sides as 16-bit values, and the viewer reads them as signed.
constexpr int kMaxSide = 32767;
constexpr int kSolidSide = 8;

// Gives the pixels back through stb_image's own release function on each way out.
struct StbiFree {
  void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

// Clamping keeps the cast in range, and the added half rounds to nearest: 0.5 gives 127.5 + 0.5 =
// 128.
uint8_t toByte(float v) {
  return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

bool decodeImage(const std::vector<uint8_t>& bytes, TgaImage& out, std::string& error) {
  // stb_image takes the length as an int.
  if (bytes.empty() || bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    error = bytes.empty() ? "empty file" : "file too large";
    return false;
  }
  const int length = static_cast<int>(bytes.size());
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels)) {
    error = std::string("not an image stb_image can read (") + stbi_failure_reason() + ")";
    return false;
  }
  if (width > kMaxSide || height > kMaxSide) {
    error = std::to_string(width) + " x " + std::to_string(height) +
            " pixels: a TGA side is at most " + std::to_string(kMaxSide);
    return false;
  }
  // Grey-with-alpha and RGBA images keep their alpha; everything else becomes 24-bit.
  const bool alpha = channels == 2 || channels == 4;
  const int bpp = alpha ? 4 : 3;
  // Asking for bpp channels makes stb_image convert, so grey arrives as three equal bytes.
  std::unique_ptr<stbi_uc, StbiFree> pixels(
      stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, bpp));
  if (!pixels) {
    error = std::string("cannot decode (") + stbi_failure_reason() + ")";
    return false;
  }
  out.width = width;
  out.height = height;
  out.bitsPerPixel = bpp * 8;
  out.pixels.resize(static_cast<size_t>(width) * height * bpp);
  // stb_image gives the top row first and RGB(A); TGA wants the bottom row first and BGR(A).
  for (int y = 0; y < height; ++y) {
    // Output row 0 comes from the last source row: with height 4, y 0 reads row 3.
    const stbi_uc* src = pixels.get() + static_cast<size_t>(height - 1 - y) * width * bpp;
    uint8_t* dst = out.pixels.data() + static_cast<size_t>(y) * width * bpp;
    for (int x = 0; x < width; ++x, src += bpp, dst += bpp) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      if (alpha) dst[3] = src[3];
    }
  }
  return true;
}

TgaImage solidTexture(float r, float g, float b) {
  TgaImage image;
  image.width = kSolidSide;
  image.height = kSolidSide;
  image.bitsPerPixel = 24;
  for (int i = 0; i < kSolidSide * kSolidSide; ++i)
    image.pixels.insert(image.pixels.end(), {toByte(b), toByte(g), toByte(r)});
  return image;
}
