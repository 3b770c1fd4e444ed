// The image sides and sizes every loader holds to: the scene's TGA files, a model's images, the
// transfer of those images from the importer, and the texture cache.
#pragma once

#include <cstdint>

// The longest side an image file may claim: TGA stores sides as 16-bit values, read as signed.
inline constexpr int32_t kMaxImageSide = 32767;

// The most pixels one image may decode to: beyond this an image costs more memory than any
// texture slot deserves (256 MiB at four bytes a pixel).
inline constexpr int64_t kMaxImagePixels = int64_t{1} << 26;

// The longest side the viewer makes a texture of, whatever GL would take. A scene's TGA file
// over it (or over the GL's own limit) is refused before its pixels are allocated; a model's
// image over it is scaled down to it, with a warning.
inline constexpr int32_t kMaxTextureSide = 8192;
