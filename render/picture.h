// A finished frame read back from GL, and its PNG encoding.
#pragma once

#include <cstdint>
#include <vector>

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // top row first, 3 bytes a pixel
  std::vector<uint8_t> alpha = {};  // empty: opaque; else one byte a pixel, in the order of rgb
};

// The width x height pixels at the bottom-left of the current read buffer, as RGB. Read before
// the buffer swap, the back buffer is exactly what the swap presents.
Picture readFrame(int width, int height);

// Gives `picture` (read from the current frame) an alpha of 0 where the depth buffer still
// holds its cleared value, nothing having been drawn there, and 255 elsewhere.
void clearUndrawnPixels(Picture& picture);

// The picture as the bytes of a PNG file; empty when it cannot be encoded.
std::vector<uint8_t> encodePng(const Picture& picture);

// The same as a JPEG file, at this quality (1 to 100).
inline constexpr int kJpegQuality = 92;
std::vector<uint8_t> encodeJpeg(const Picture& picture);
