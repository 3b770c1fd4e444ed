// Uncompressed TGA images: the kind the viewer loads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scene/tga.h"

// Pixels in file order: BGR or BGRA bytes, bottom row first.
struct TgaImage {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 24;  // 24 or 32
  std::vector<uint8_t> pixels;
};

// The file bytes: an 18-byte type-2 header (bottom-left origin, no ID field) and the pixels.
std::vector<uint8_t> encodeTga(const TgaImage& image);
// The same for pixels already in the viewer's layout.
std::vector<uint8_t> encodeTga(const TextureImage& image);

// Writes `bytes` to `path`; false with the reason in `error`.
bool writeFileBytes(const std::string& path, const void* bytes, size_t size, std::string& error);

// Writes `image` as an uncompressed TGA file at `path`; false with the reason in `error`.
template <class Image>
bool writeTgaFile(const Image& image, const std::string& path, std::string& error) {
  const std::vector<uint8_t> bytes = encodeTga(image);
  return writeFileBytes(path, bytes.data(), bytes.size(), error);
}
