/*
 * Encodes pixels as an uncompressed true-colour TGA in memory, both encodeTga overloads going
 * through one shared encoder, and writes finished bytes to disk as a separate step.
 */
#include "tools/tga_writer.h"

#include <algorithm>

#include "platform/files.h"

namespace {

constexpr size_t kHeaderBytes = 18;
constexpr uint8_t kTypeTrueColor = 2;
constexpr uint8_t kAlphaBits32 = 8;

// Low byte first, as TGA requires: 300 is stored as 0x2c, 0x01. Only 16 bits are kept, so sizes
// must not exceed 65535.
void put16(std::vector<uint8_t>& out, size_t at, int value) {
  out[at] = static_cast<uint8_t>(value & 0xff);
  out[at + 1] = static_cast<uint8_t>((value >> 8) & 0xff);
}

std::vector<uint8_t> encodeTgaPixels(int width, int height, int bitsPerPixel, const uint8_t* pixels,
                                     size_t size) {
  // The zero fill supplies the header fields not set below.
  std::vector<uint8_t> out(kHeaderBytes + size, 0);
  out[2] = kTypeTrueColor;
  put16(out, 12, width);
  put16(out, 14, height);
  out[16] = static_cast<uint8_t>(bitsPerPixel);
  out[17] = bitsPerPixel == 32 ? kAlphaBits32 : 0;
  // An empty vector may hand over a null pointer, so nothing is copied then.
  if (size > 0) std::copy(pixels, pixels + size, out.begin() + kHeaderBytes);
  return out;
}

}  // namespace

std::vector<uint8_t> encodeTga(const TgaImage& image) {
  return encodeTgaPixels(image.width, image.height, image.bitsPerPixel, image.pixels.data(),
                         image.pixels.size());
}

std::vector<uint8_t> encodeTga(const TextureImage& image) {
  return encodeTgaPixels(image.width, image.height, image.bytesPerPixel * 8, image.pixels.data(),
                         image.pixels.size());
}

bool writeFileBytes(const std::string& path, const void* bytes, size_t size, std::string& error) {
  std::string why;
  if (platform::writeFile(path, bytes, size, true, &why) == platform::WriteResult::kWritten)
    return true;
  error = path + ": " + why;
  return false;
}
