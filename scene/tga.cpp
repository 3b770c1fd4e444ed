#include "scene/tga.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "scene/rounding.h"

namespace {

constexpr int kDepthBgr = 24;
constexpr int kDepthBgra = 32;
constexpr int kDepthGrey = 8;
constexpr uint8_t kColourMapPresent = 1;

// GL is handed sizes as 32-bit signed integers.
constexpr int64_t kMaxImageBytes = std::numeric_limits<int32_t>::max();

uint16_t get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

bool depthSupported(const TgaHeader& h) {
  if (h.imageType == kTgaGrey) return h.pixelDepth == kDepthGrey;
  return h.pixelDepth == kDepthBgr || h.pixelDepth == kDepthBgra;
}

// Bytes per pixel going to GL: grey is widened to BGR.
int32_t uploadBytesPerPixel(const TgaHeader& h) {
  return h.imageType == kTgaGrey ? 3 : bytesPerPixelForDepth(h.pixelDepth);
}

// Checks everything about the header that decides whether there is an image; on a failure
// returns false with the reason.
bool checkHeader(const TgaHeader& h, std::string& reason) {
  if (!depthSupported(h)) {
    reason = "unsupported pixel depth " + std::to_string(h.pixelDepth);
    return false;
  }
  if (h.width <= 0 || h.height <= 0) {
    reason = "image size is zero or negative (width " + std::to_string(h.width) + ", height " +
             std::to_string(h.height) + ")";
    return false;
  }
  const int64_t pixels = int64_t{h.width} * h.height;
  if (pixels * uploadBytesPerPixel(h) > kMaxImageBytes) {
    reason = "image of " + std::to_string(h.width) + " x " + std::to_string(h.height) +
             " pixels at " + std::to_string(h.pixelDepth) + " bits is too large";
    return false;
  }
  return true;
}

bool typeSupported(const TgaHeader& h) {
  return h.imageType == kTgaTrueColour || h.imageType == kTgaGrey;
}

}  // namespace

bool readTgaHeader(const uint8_t* b, size_t size, TgaHeader& h) {
  if (size < kTgaHeaderBytes) return false;
  h.idLength = b[0];
  h.colourMapType = b[1];
  h.imageType = b[2];
  h.colourMapFirst = get16(b + 3);
  h.colourMapLength = get16(b + 5);
  h.colourMapEntryBits = b[7];
  h.xOrigin = static_cast<int16_t>(get16(b + 8));
  h.yOrigin = static_cast<int16_t>(get16(b + 10));
  h.width = static_cast<int16_t>(get16(b + 12));
  h.height = static_cast<int16_t>(get16(b + 14));
  h.pixelDepth = b[16];
  h.descriptor = b[17];
  return true;
}

int32_t bytesPerPixelForDepth(int depth) {
  return roundToInt32(depth / 8.0);
}

size_t tgaPixelOffset(const TgaHeader& h) {
  size_t offset = kTgaHeaderBytes + h.idLength;
  if (h.colourMapType == kColourMapPresent) {
    const size_t entryBytes = (h.colourMapEntryBits + 7u) / 8u;
    offset += size_t{h.colourMapLength} * entryBytes;
  }
  return offset;
}

size_t tgaBytesWanted(const TgaHeader& h) {
  std::string ignored;
  if (!typeSupported(h) || !checkHeader(h, ignored)) return kTgaHeaderBytes;
  const size_t fileBytesPerPixel = static_cast<size_t>(bytesPerPixelForDepth(h.pixelDepth));
  return tgaPixelOffset(h) + size_t(h.width) * size_t(h.height) * fileBytesPerPixel;
}

TgaParse parseTga(const uint8_t* bytes, size_t size) {
  TgaParse result;
  TgaHeader h;
  if (!readTgaHeader(bytes, size, h)) {
    result.reason = "only " + std::to_string(size) + " bytes, fewer than the " +
                    std::to_string(kTgaHeaderBytes) + " of a TGA header";
    return result;
  }
  if (!typeSupported(h)) {
    result.outcome = TgaOutcome::kUnsupportedType;
    result.reason =
        "image type " + std::to_string(h.imageType) + " is not uncompressed true-colour or grey";
    return result;
  }
  if (!checkHeader(h, result.reason)) return result;

  TextureImage& image = result.image;
  image.width = h.width;
  image.height = h.height;
  image.bytesPerPixel = uploadBytesPerPixel(h);
  image.pixelFormat = image.bytesPerPixel == 3 ? kFormatBgr : kFormatBgra;
  image.internalFormat = image.bytesPerPixel == 3 ? kFormatCompressedRgb : kFormatCompressedRgba;
  const size_t outRow = size_t(h.width) * size_t(image.bytesPerPixel);
  image.pixels = ZeroedArray<uint8_t>::allocate(outRow * size_t(h.height));
  if (image.pixels.empty()) {
    result.reason = "out of memory for " + std::to_string(outRow * size_t(h.height)) + " bytes";
    return result;
  }

  // Copy the rows the file holds; whatever it lacks stays zero.
  const size_t inBytesPerPixel = static_cast<size_t>(bytesPerPixelForDepth(h.pixelDepth));
  const size_t inRow = size_t(h.width) * inBytesPerPixel;
  const size_t offset = tgaPixelOffset(h);
  const size_t available = size > offset ? size - offset : 0;
  const bool topFirst = (h.descriptor & kTgaTopOrigin) != 0;
  for (size_t row = 0; row < size_t(h.height); ++row) {
    const size_t start = row * inRow;
    if (start >= available) break;
    const size_t n = std::min(inRow, available - start);
    const uint8_t* in = bytes + offset + start;
    // GL wants the bottom row first.
    const size_t outRowIndex = topFirst ? size_t(h.height) - 1 - row : row;
    uint8_t* out = image.pixels.data() + outRowIndex * outRow;
    if (inBytesPerPixel == size_t(image.bytesPerPixel)) {
      std::memcpy(out, in, n);
    } else {
      for (size_t i = 0; i < n; ++i) out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = in[i];
    }
  }
  result.outcome = TgaOutcome::kImage;
  return result;
}
