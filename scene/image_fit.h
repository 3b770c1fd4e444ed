// An image too large for a texture, made to fit: scaled down, its shape kept.
#pragma once

#include <cstdint>

#include "scene/tga.h"

// The sides `width` x `height` come to with the longer one at most `maxSide` and the shape kept
// (each side at least 1); the same sides when they fit.
void fittedSides(int32_t width, int32_t height, int32_t maxSide, int32_t& fitWidth,
                 int32_t& fitHeight);

// A copy of `image` scaled down so that no side is over `maxSide` (a plain copy when it fits);
// an empty image when the memory for it cannot be had.
TextureImage fitImage(const TextureImage& image, int32_t maxSide);
