// A finished frame read back from GL, and its PNG encoding.
#pragma once

#include <cstdint>
#include <vector>

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // top row first, 3 bytes a pixel
};

// The width x height pixels at the bottom-left of the current read buffer, as RGB. Read before
// the buffer swap, the back buffer is exactly what the swap presents.
Picture readFrame(int width, int height);

// The picture as the bytes of a PNG file; empty when it cannot be encoded.
std::vector<uint8_t> encodePng(const Picture& picture);
