// Draws the window icon in each of its sizes at build time and writes the pixels as C++ arrays,
// so a start of the viewer only copies them.
//
//   make_icon_pixels OUTPUT
#include <cstdio>

#include "app/icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon_pixels OUTPUT\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "// Written by make_icon_pixels from app/icon.cpp; do not edit.\n");
  for (int size : kIconSizes) {
    const std::vector<uint8_t> rgba = iconPixels(size);
    std::fprintf(out, "constexpr uint8_t kIconPixels%d[] = {", size);
    for (size_t i = 0; i < rgba.size(); ++i)
      std::fprintf(out, "%s%u,", i % 24 == 0 ? "\n" : "", rgba[i]);
    std::fprintf(out, "\n};\n");
  }
  std::fprintf(out, "constexpr IconPixels kIconPixels[] = {");
  for (int size : kIconSizes)
    std::fprintf(out, "{%d, kIconPixels%d, sizeof kIconPixels%d},", size, size, size);
  std::fprintf(out, "};\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
