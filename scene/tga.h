// TGA files as bytes: the header, and the pixels in the layout GL is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "scene/limits.h"
#include "scene/zeroed_array.h"

inline constexpr size_t kTgaHeaderBytes = 18;

// Image types the loader takes: true colour and grey, stored plain or run-length encoded.
inline constexpr uint8_t kTgaTrueColour = 2;
inline constexpr uint8_t kTgaGrey = 3;
inline constexpr uint8_t kTgaRunLengthTrueColour = 10;
inline constexpr uint8_t kTgaRunLengthGrey = 11;

// Descriptor bit 4: the first pixel of a row is the rightmost one.
inline constexpr uint8_t kTgaRightOrigin = 0x10;
// Descriptor bit 5: the first row in the file is the top one.
inline constexpr uint8_t kTgaTopOrigin = 0x20;

// The pixel and internal formats handed to GL (GL_BGR_EXT, GL_BGRA_EXT,
// GL_COMPRESSED_RGB_ARB, GL_COMPRESSED_RGBA_ARB), so this file needs no GL header.
inline constexpr uint32_t kFormatBgr = 0x80E0;
inline constexpr uint32_t kFormatBgra = 0x80E1;
inline constexpr uint32_t kFormatCompressedRgb = 0x84ED;
inline constexpr uint32_t kFormatCompressedRgba = 0x84EE;

// How large an image the parse accepts.
struct TgaLimits {
  int32_t maxSide = kMaxTextureSide;
  // GL is handed sizes as 32-bit signed integers.
  size_t maxPixelBytes = std::numeric_limits<int32_t>::max();
};

// The first 18 bytes of the file, little-endian.
struct TgaHeader {
  uint8_t idLength = 0;
  uint8_t colourMapType = 0;
  uint8_t imageType = 0;
  uint16_t colourMapFirst = 0;
  uint16_t colourMapLength = 0;
  uint8_t colourMapEntryBits = 0;
  int16_t xOrigin = 0;
  int16_t yOrigin = 0;
  int16_t width = 0;
  int16_t height = 0;
  uint8_t pixelDepth = 0;
  uint8_t descriptor = 0;
};

// Decodes the header from the first 18 of `size` bytes; false when there are fewer.
bool readTgaHeader(const uint8_t* bytes, size_t size, TgaHeader& header);

// round(depth / 8), ties to even: 24 bits give 3, 32 give 4, 20 give 2, 28 give 4.
int32_t bytesPerPixelForDepth(int depth);

// True for the run-length encoded types 10 and 11.
bool tgaRunLength(const TgaHeader& header);

// Where the pixel data starts: after the header, the image-ID field and any colour map.
size_t tgaPixelOffset(const TgaHeader& header);

// Why the image's size cannot be had: a side of zero or less, a side over `limits.maxSide`,
// or more pixel bytes for GL than `limits.maxPixelBytes`. Empty when the size is fine.
std::string tgaSizeProblem(const TgaHeader& header, const TgaLimits& limits);

// How many bytes of a file with this header the parse can use at most (header, ID field,
// colour map and pixels, at worst for run-length data); just the header when the header is
// not one the loader takes.
size_t tgaBytesWanted(const TgaHeader& header, const TgaLimits& limits = {});

// Bytes the image of this header takes once decoded for GL; 0 when the header gives no image
// under `limits`.
size_t tgaImageBytes(const TgaHeader& header, const TgaLimits& limits = {});

// Bytes of the decoded image that a file of `fileBytes` with this header cannot fill (black
// where it is cut short): exact for plain pixels, and for run-length data the least, since a
// packet of one pixel may stand for 128. 0 for a whole file or a header that gives no image.
size_t tgaBytesLacking(const TgaHeader& header, int64_t fileBytes, const TgaLimits& limits = {});

// Pixels ready for GL: BGR or BGRA bytes, bottom row first, rows packed without padding.
struct TextureImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bytesPerPixel = 0;    // 3 or 4, of the pixels below
  uint32_t pixelFormat = 0;     // kFormatBgr or kFormatBgra
  uint32_t internalFormat = 0;  // kFormatCompressedRgb or kFormatCompressedRgba
  ZeroedArray<uint8_t> pixels;  // width x height x bytesPerPixel
};

enum class TgaOutcome {
  kImage,   // `image` holds the pixels
  kFailed,  // no texture, and `reason` says why
};

struct TgaParse {
  TgaOutcome outcome = TgaOutcome::kFailed;
  TextureImage image;
  std::string reason;  // why there is no image; empty for kImage
  // For an image the file spoiled (cut short, a run past the image): what happened to it.
  std::string note;
};

// Parses a whole TGA file held in `size` bytes. Reads nothing beyond them: pixel bytes the
// file lacks are zero in the image.
TgaParse parseTga(const uint8_t* bytes, size_t size, const TgaLimits& limits = {});
