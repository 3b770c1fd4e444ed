#include "scene/tga.h"

#include <algorithm>
#include <cstring>

#include "scene/rounding.h"

namespace {

constexpr int kDepthBgr = 24;
constexpr int kDepthBgra = 32;
constexpr int kDepthGrey = 8;
constexpr uint8_t kColourMapPresent = 1;

// A run-length packet: the top bit marks a run of one repeated pixel, the low seven bits
// hold the pixel count less one.
constexpr uint8_t kRunPacket = 0x80;
constexpr uint8_t kPacketCount = 0x7F;

uint16_t get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

bool greyType(const TgaHeader& h) {
  return h.imageType == kTgaGrey || h.imageType == kTgaRunLengthGrey;
}

bool typeSupported(const TgaHeader& h) {
  return greyType(h) || h.imageType == kTgaTrueColour || h.imageType == kTgaRunLengthTrueColour;
}

bool depthSupported(const TgaHeader& h) {
  if (greyType(h)) return h.pixelDepth == kDepthGrey;
  return h.pixelDepth == kDepthBgr || h.pixelDepth == kDepthBgra;
}

// Bytes per pixel in the file.
size_t fileBytesPerPixel(const TgaHeader& h) {
  return static_cast<size_t>(bytesPerPixelForDepth(h.pixelDepth));
}

// Bytes per pixel going to GL: grey is widened to BGR.
int32_t uploadBytesPerPixel(const TgaHeader& h) {
  return greyType(h) ? 3 : bytesPerPixelForDepth(h.pixelDepth);
}

// Whether the header gives an image at all; on a failure returns false with the reason.
bool checkHeader(const TgaHeader& h, const TgaLimits& limits, std::string& reason) {
  if (!typeSupported(h)) {
    reason = "image type " + std::to_string(h.imageType) +
             " is not true-colour or grey, plain or run-length (2, 3, 10 or 11)";
    return false;
  }
  if (!depthSupported(h)) {
    reason = "unsupported pixel depth " + std::to_string(h.pixelDepth) + " for image type " +
             std::to_string(h.imageType);
    return false;
  }
  reason = tgaSizeProblem(h, limits);
  return reason.empty();
}

std::string sizeText(const TgaHeader& h) {
  return std::to_string(h.width) + " x " + std::to_string(h.height) + " pixels";
}

// Pixels from a stream in file order (rows bottom or top first, each left or right first,
// grey or colour) into `image`. Bytes past `inBytes` stay zero.
void placePixels(const uint8_t* in, size_t inBytes, const TgaHeader& h, TextureImage& image) {
  const size_t inBpp = fileBytesPerPixel(h);
  const size_t outBpp = static_cast<size_t>(image.bytesPerPixel);
  const size_t w = size_t(h.width), rows = size_t(h.height);
  const size_t inRow = w * inBpp, outRow = w * outBpp;
  const bool topFirst = (h.descriptor & kTgaTopOrigin) != 0;
  const bool rightFirst = (h.descriptor & kTgaRightOrigin) != 0;
  for (size_t row = 0; row < rows; ++row) {
    const size_t start = row * inRow;
    if (start >= inBytes) break;
    const size_t n = std::min(inRow, inBytes - start);
    const uint8_t* src = in + start;
    // GL wants the bottom row first, each row left to right.
    uint8_t* out = image.pixels.data() + (topFirst ? rows - 1 - row : row) * outRow;
    if (!rightFirst && inBpp == outBpp) {
      std::memcpy(out, src, n);
      continue;
    }
    for (size_t px = 0; px * inBpp < n; ++px) {
      uint8_t* o = out + (rightFirst ? w - 1 - px : px) * outBpp;
      if (inBpp == 1)
        o[0] = o[1] = o[2] = src[px];
      else
        std::memcpy(o, src + px * inBpp, std::min(inBpp, n - px * inBpp));
    }
  }
}

// `count` copies of one pixel of `bpp` bytes at `dest`, doubling what is done with each copy.
void fillRun(uint8_t* dest, const uint8_t* pixel, size_t bpp, size_t count) {
  std::memcpy(dest, pixel, bpp);
  const size_t total = count * bpp;
  for (size_t done = bpp; done < total; done *= 2)
    std::memcpy(dest + done, dest, std::min(done, total - done));
}

struct RunLengthResult {
  size_t pixels = 0;   // whole pixels decoded
  size_t overrun = 0;  // pixels the packets claimed past the end of the image
};

// Decodes packets from `in` into `count` pixels of `bpp` bytes at `out`. Stops at the end of
// the image or of the input, whichever comes first; a pixel cut short keeps the bytes it has.
RunLengthResult decodeRunLength(const uint8_t* in, size_t inSize, size_t bpp, uint8_t* out,
                                size_t count) {
  RunLengthResult r;
  size_t pos = 0;
  while (r.pixels < count && pos < inSize) {
    const uint8_t packet = in[pos++];
    const size_t claimed = size_t(packet & kPacketCount) + 1;
    const size_t take = std::min(claimed, count - r.pixels);
    r.overrun += claimed - take;
    uint8_t* dest = out + r.pixels * bpp;
    if (packet & kRunPacket) {
      if (inSize - pos < bpp) {
        std::memcpy(dest, in + pos, inSize - pos);
        break;
      }
      fillRun(dest, in + pos, bpp, take);
      pos += bpp;
      r.pixels += take;
      continue;
    }
    const size_t whole = std::min(take, (inSize - pos) / bpp);
    std::memcpy(dest, in + pos, whole * bpp);
    pos += whole * bpp;
    r.pixels += whole;
    if (whole < take) {
      std::memcpy(dest + whole * bpp, in + pos, std::min(bpp, inSize - pos));
      break;
    }
    pos += (claimed - take) * bpp;  // raw pixels past the image are skipped
  }
  return r;
}

// The pixels of a run-length file into `result.image`, with a note when the file spoils them;
// false with the reason when there is no memory to decode into.
bool readRunLength(const uint8_t* in, size_t inSize, size_t fileSize, const TgaHeader& h,
                   TgaParse& result) {
  const size_t bpp = fileBytesPerPixel(h);
  const size_t count = size_t(h.width) * size_t(h.height);
  ZeroedArray<uint8_t> stream = ZeroedArray<uint8_t>::allocate(count * bpp);
  if (stream.empty()) {
    result.reason = "out of memory for " + std::to_string(count * bpp) + " bytes";
    return false;
  }
  const RunLengthResult r = decodeRunLength(in, inSize, bpp, stream.data(), count);
  placePixels(stream.data(), stream.size(), h, result.image);
  if (r.pixels < count)
    result.note = "truncated: its " + std::to_string(fileSize) +
                  " bytes end the run-length data after " + std::to_string(r.pixels) + " of " +
                  std::to_string(count) + " pixels; the rest of the image is black";
  else if (r.overrun > 0)
    result.note = "a run-length packet runs " + std::to_string(r.overrun) +
                  (r.overrun == 1 ? " pixel past the end of the image; it is dropped"
                                  : " pixels past the end of the image; they are dropped");
  return true;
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

bool tgaRunLength(const TgaHeader& h) {
  return h.imageType == kTgaRunLengthTrueColour || h.imageType == kTgaRunLengthGrey;
}

size_t tgaPixelOffset(const TgaHeader& h) {
  size_t offset = kTgaHeaderBytes + h.idLength;
  if (h.colourMapType == kColourMapPresent) {
    const size_t entryBytes = (h.colourMapEntryBits + 7u) / 8u;
    offset += size_t{h.colourMapLength} * entryBytes;
  }
  return offset;
}

std::string tgaSizeProblem(const TgaHeader& h, const TgaLimits& limits) {
  if (h.width <= 0 || h.height <= 0) {
    // The sides as the file stores them: a side of 65535 is named so, not as the -1 it reads as.
    const bool wrapped = h.width < 0 || h.height < 0;
    return "image size is zero or negative (width " + std::to_string(uint16_t(h.width)) +
           ", height " + std::to_string(uint16_t(h.height)) +
           (wrapped ? "; a side over 32767 reads as negative)" : ")");
  }
  if (h.width > limits.maxSide || h.height > limits.maxSide)
    return "image of " + sizeText(h) + " has a side over the largest texture side, " +
           std::to_string(limits.maxSide);
  const uint64_t bytes = uint64_t(h.width) * uint64_t(h.height) * uint64_t(uploadBytesPerPixel(h));
  if (bytes > limits.maxPixelBytes)
    return "image of " + sizeText(h) + " at " + std::to_string(h.pixelDepth) +
           " bits is too large (" + std::to_string(bytes) + " bytes, more than " +
           std::to_string(limits.maxPixelBytes) + ")";
  return {};
}

size_t tgaBytesWanted(const TgaHeader& h, const TgaLimits& limits) {
  std::string ignored;
  if (!checkHeader(h, limits, ignored)) return kTgaHeaderBytes;
  const size_t bpp = fileBytesPerPixel(h);
  // At worst every run-length pixel is a packet of its own.
  const size_t perPixel = tgaRunLength(h) ? bpp + 1 : bpp;
  return tgaPixelOffset(h) + size_t(h.width) * size_t(h.height) * perPixel;
}

size_t tgaImageBytes(const TgaHeader& h, const TgaLimits& limits) {
  std::string ignored;
  if (!checkHeader(h, limits, ignored)) return 0;
  return size_t(h.width) * size_t(h.height) * size_t(uploadBytesPerPixel(h));
}

size_t tgaBytesLacking(const TgaHeader& h, int64_t fileBytes, const TgaLimits& limits) {
  const size_t image = tgaImageBytes(h, limits);
  if (image == 0) return 0;
  const size_t offset = tgaPixelOffset(h);
  const size_t held = fileBytes > int64_t(offset) ? size_t(fileBytes) - offset : 0;
  const size_t inBpp = fileBytesPerPixel(h);
  const size_t count = size_t(h.width) * size_t(h.height);
  size_t covered = held / inBpp;
  if (tgaRunLength(h)) {
    // A run packet: one byte and one pixel, repeated up to 128 times.
    constexpr size_t kMostPixelsAPacket = 128;
    covered = (held + inBpp) / (inBpp + 1) * kMostPixelsAPacket;
  }
  if (covered >= count) return 0;
  return (count - covered) * size_t(uploadBytesPerPixel(h));
}

TgaParse parseTga(const uint8_t* bytes, size_t size, const TgaLimits& limits) {
  TgaParse result;
  TgaHeader h;
  if (!readTgaHeader(bytes, size, h)) {
    result.reason = "only " + std::to_string(size) + " bytes, fewer than the " +
                    std::to_string(kTgaHeaderBytes) + " of a TGA header";
    return result;
  }
  if (!checkHeader(h, limits, result.reason)) return result;

  TextureImage& image = result.image;
  image.width = h.width;
  image.height = h.height;
  image.bytesPerPixel = uploadBytesPerPixel(h);
  image.pixelFormat = image.bytesPerPixel == 3 ? kFormatBgr : kFormatBgra;
  image.internalFormat = image.bytesPerPixel == 3 ? kFormatCompressedRgb : kFormatCompressedRgba;
  const size_t outBytes = size_t(h.width) * size_t(h.height) * size_t(image.bytesPerPixel);
  image.pixels = ZeroedArray<uint8_t>::allocate(outBytes);
  if (image.pixels.empty()) {
    result.reason = "out of memory for " + std::to_string(outBytes) + " bytes";
    return result;
  }

  const size_t offset = tgaPixelOffset(h);
  const size_t available = size > offset ? size - offset : 0;
  const uint8_t* in = available > 0 ? bytes + offset : bytes;
  if (tgaRunLength(h)) {
    if (!readRunLength(in, available, size, h, result)) {
      result.image = {};
      return result;
    }
  } else {
    placePixels(in, available, h, image);
    const size_t wanted = tgaBytesWanted(h, limits);
    if (size < wanted)
      result.note = "truncated: " + std::to_string(size) + " of " + std::to_string(wanted) +
                    " bytes; the rest of the image is black";
  }
  result.outcome = TgaOutcome::kImage;
  return result;
}
