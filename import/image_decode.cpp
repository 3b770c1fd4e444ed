/*
 * Turns encoded image files, raw texels or a single colour into images of 3 or 4 bytes per pixel,
 * blue first. Files and texels take the same path: the size is checked, the pixel array is
 * allocated, then the rows are flipped and the channels reordered in one copy. A solid colour is
 * written straight into its array. Failures come back as false with a reason, except for the solid
 * colour, whose image is then left without pixels.
 */
#include "import/image_decode.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "scene/limits.h"

namespace {

constexpr int kSolidSide = 8;

struct StbiFree {
  void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

// Clamps and rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.5, cut to 255.
uint8_t toByte(float v) {
  if (!(v >= 0.0f)) return 0;  // NaN too
  return static_cast<uint8_t>(std::min(v, 1.0f) * 255.0f + 0.5f);
}

// True means refused. The product is taken in 64 bits so that two large sides cannot overflow an
// int.
bool sizeProblem(int width, int height, std::string& error) {
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide ||
      int64_t{width} * height > kMaxImagePixels) {
    error = std::to_string(width) + " x " + std::to_string(height) +
            " pixels: a texture side is 1 to " + std::to_string(kMaxImageSide) +
            " pixels, at most " + std::to_string(kMaxImagePixels) + " pixels in all";
    return true;
  }
  return false;
}

// Room for the pixels; false when the memory cannot be had.
bool allocateImage(int width, int height, int bpp, TextureImage& out, std::string& error) {
  // Emptied first, so that a failed allocation leaves no earlier image behind.
  out = TextureImage{};
  out.pixels = ZeroedArray<uint8_t>::allocate(static_cast<size_t>(width) * height * bpp);
  if (out.pixels.empty()) {
    error = "out of memory for the pixels";
    return false;
  }
  out.width = width;
  out.height = height;
  out.bytesPerPixel = bpp;
  out.pixelFormat = bpp == 4 ? kFormatBgra : kFormatBgr;
  out.internalFormat = bpp == 4 ? kFormatCompressedRgba : kFormatCompressedRgb;
  return true;
}

// Top row first to bottom row first, with the colour bytes at `r`, `g`, `b`, `a` of each pixel
// (a channel at -1 is 0).
void copyRows(const uint8_t* src, int srcBpp, int r, int g, int b, int a, TextureImage& out) {
  const int bpp = out.bytesPerPixel;
  for (int y = 0; y < out.height; ++y) {
    // Rows are packed without padding; with a height of 3, output row 0 comes from source row 2.
    const uint8_t* s = src + static_cast<size_t>(out.height - 1 - y) * out.width * srcBpp;
    uint8_t* d = out.pixels.data() + static_cast<size_t>(y) * out.width * bpp;
    for (int x = 0; x < out.width; ++x, s += srcBpp, d += bpp) {
      d[0] = b < 0 ? 0 : s[b];
      d[1] = g < 0 ? 0 : s[g];
      d[2] = r < 0 ? 0 : s[r];
      // Alpha has no test for -1: callers must ask for 4 bytes only when the source has an alpha
      // byte.
      if (bpp == 4) d[3] = s[a];
    }
  }
}

}  // namespace

bool decodeImage(const uint8_t* bytes, size_t size, TextureImage& out, std::string& error) {
  // stb_image takes the length as an int, so a larger size would not survive the cast below.
  if (size == 0 || size > static_cast<size_t>(std::numeric_limits<int>::max())) {
    error = size == 0 ? "empty file" : "file too large";
    return false;
  }
  const int length = static_cast<int>(size);
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(bytes, length, &width, &height, &channels)) {
    error = std::string("not an image stb_image can read (") + stbi_failure_reason() + ")";
    return false;
  }
  // The size comes from the header alone, so an oversized image is refused before its pixels are
  // decoded.
  if (sizeProblem(width, height, error)) return false;
  // Grey-with-alpha and RGBA images keep their alpha; everything else becomes 24-bit.
  const int bpp = channels == 2 || channels == 4 ? 4 : 3;
  // stb_image converts to `bpp` channels, while `channels` still receives the file's own count;
  // the stride of the copy is therefore `bpp`.
  std::unique_ptr<stbi_uc, StbiFree> pixels(
      stbi_load_from_memory(bytes, length, &width, &height, &channels, bpp));
  if (!pixels) {
    error = std::string("cannot decode (") + stbi_failure_reason() + ")";
    return false;
  }
  if (!allocateImage(width, height, bpp, out, error)) return false;
  copyRows(pixels.get(), bpp, 0, 1, 2, 3, out);
  return true;
}

bool texelLayout(const std::string& hint, TexelLayout& out, std::string& error) {
  out = TexelLayout{};
  constexpr size_t kChannels = 4;
  static const std::string kNames = "rgba";
  if (hint.size() != 2 * kChannels) return true;
  int place[kChannels] = {-1, -1, -1, -1};
  bool named[kChannels] = {};
  int bytes = 0;
  for (size_t i = 0; i < kChannels; ++i) {
    const size_t channel = kNames.find(hint[i]);
    const char bits = hint[kChannels + i];
    // An unknown or repeated letter, or a width that is no digit, means another kind of hint:
    // `out` still holds the default layout.
    if (channel == std::string::npos || named[channel] || bits < '0' || bits > '9') return true;
    named[channel] = true;
    if (bits == '8') {
      // Only channels present take a byte, so later ones move up: "rgba8080" puts r at 0 and b at
      // 1, in texels of 2 bytes.
      place[channel] = bytes++;
    } else if (bits != '0') {
      error = "texels of layout " + hint + " (only channels of 8 bits are read)";
      return false;
    }
  }
  // Four bytes are aiTexels; a hint that names no channel tells nothing.
  if (bytes == 4 || bytes == 0) return true;
  out = TexelLayout{bytes, place[0], place[1], place[2], place[3]};
  return true;
}

bool imageFromTexels(const uint8_t* texels, int width, int height, const TexelLayout& layout,
                     TextureImage& out, std::string& error) {
  if (sizeProblem(width, height, error)) return false;
  // A layout without alpha gives a 24-bit image.
  if (!allocateImage(width, height, layout.a < 0 ? 3 : 4, out, error)) return false;
  copyRows(texels, layout.bytes, layout.r, layout.g, layout.b, layout.a, out);
  return true;
}

TextureImage solidTexture(float r, float g, float b) {
  TextureImage image;
  std::string unused;
  if (!allocateImage(kSolidSide, kSolidSide, 3, image, unused)) return image;
  for (int i = 0; i < kSolidSide * kSolidSide; ++i) {
    image.pixels[3 * i] = toByte(b);
    image.pixels[3 * i + 1] = toByte(g);
    image.pixels[3 * i + 2] = toByte(r);
  }
  return image;
}
