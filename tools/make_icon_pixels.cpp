// Draws the window icon in each of its sizes at build time and writes the pixels as C++ arrays,
// so a start of the viewer only copies them.
//
//   make_icon_pixels OUTPUT
#include <cstdio>
#include <string>

#include "app/icon.h"
#include "platform/files.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon_pixels OUTPUT\n");
    return 2;
  }
  std::string out = "// Written by make_icon_pixels from app/icon.cpp; do not edit.\n";
  for (int size : kIconSizes) {
    const std::vector<uint8_t> rgba = iconPixels(size);
    out += "constexpr uint8_t kIconPixels" + std::to_string(size) + "[] = {";
    for (size_t i = 0; i < rgba.size(); ++i)
      out += (i % 24 == 0 ? "\n" : "") + std::to_string(rgba[i]) + ",";
    out += "\n};\n";
  }
  out += "constexpr IconPixels kIconPixels[] = {";
  for (int size : kIconSizes) {
    const std::string n = std::to_string(size);
    out += "{" + n + ", kIconPixels" + n + ", sizeof kIconPixels" + n + "},";
  }
  out += "};\n";
  std::string error;
  if (platform::writeFile(argv[1], out.data(), out.size(), true, &error) !=
      platform::WriteResult::kWritten) {
    std::fprintf(stderr, "make_icon_pixels: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  return 0;
}
