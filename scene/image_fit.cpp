/*
 * Shrinks an image whose longer side passes a limit: fittedSides settles the target sides, then
 * fitImage allocates a packed buffer of that size and fills it by plain copy or with stb's
 * resampler.
 */
#include "scene/image_fit.h"

#include <stb/stb_image_resize.h>

#include <algorithm>
#include <cmath>

void fittedSides(int32_t width, int32_t height, int32_t maxSide, int32_t& fitWidth,
                 int32_t& fitHeight) {
  fitWidth = width;
  fitHeight = height;
  const int32_t longer = std::max(width, height);
  // A maxSide of 0 or less sets no limit.
  if (maxSide <= 0 || longer <= maxSide) return;
  const double scale = static_cast<double>(maxSide) / longer;
  auto side = [&](int32_t s) {
    // The clamp catches thin images: 20000 x 1 at maxSide 8192 scales by 0.4096, so the short side
    // rounds to 0 and is raised to 1.
    return std::clamp<int32_t>(static_cast<int32_t>(std::lround(s * scale)), 1, maxSide);
  };
  fitWidth = side(width);
  fitHeight = side(height);
}

TextureImage fitImage(const TextureImage& image, int32_t maxSide) {
  int32_t width = 0, height = 0;
  fittedSides(image.width, image.height, maxSide, width, height);
  const int bpp = image.bytesPerPixel;
  TextureImage out;
  // Widening the first factor makes the whole product size_t, so large sides do not overflow
  // int32.
  out.pixels = ZeroedArray<uint8_t>::allocate(static_cast<size_t>(width) * height * bpp);
  if (out.pixels.empty()) return TextureImage{};
  // BGRA keeps its alpha in the fourth byte; rows are packed (stride 0).
  const int alpha = bpp == 4 ? 3 : STBIR_ALPHA_CHANNEL_NONE;
  if (width == image.width && height == image.height)
    std::copy(image.pixels.data(), image.pixels.data() + image.pixels.size(), out.pixels.data());
  else if (!stbir_resize_uint8_generic(image.pixels.data(), image.width, image.height, 0,
                                       out.pixels.data(), width, height, 0, bpp, alpha, 0,
                                       STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT,
                                       STBIR_COLORSPACE_LINEAR, nullptr))
    return TextureImage{};
  out.width = width;
  out.height = height;
  out.bytesPerPixel = bpp;
  out.pixelFormat = image.pixelFormat;
  out.internalFormat = image.internalFormat;
  return out;
}
