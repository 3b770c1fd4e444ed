// RGB images read back from GL or X, and writing them out for a person to look at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // top row first, 3 bytes a pixel

  struct Pixel {
    uint8_t r, g, b;
  };
  Pixel at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  // Pixels that differ from `colour` by more than `tolerance` in any channel.
  int countDifferent(Pixel colour, int tolerance = 2) const;
};

// Writes `image` as a PNG; returns the path written (under TEST_OUTPUT_DIR or /tmp).
std::string saveImage(const RgbImage& image, const std::string& name);

// Reads a PNG file as RGB; an image of width 0 when it cannot be read or decoded.
RgbImage loadPng(const std::string& path);

// The folder test artefacts go to: $TEST_OUTPUT_DIR, or the system temp folder.
std::string testOutputDir();
