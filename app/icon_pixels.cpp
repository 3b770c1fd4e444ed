// The window icon as drawn at build time.
#include <cstddef>
#include <cstdint>

#include "app/icon.h"

namespace {

struct IconPixels {
  int size;
  const uint8_t* rgba;
  size_t bytes;
};

#include "viewer_icon_pixels.inc"

}  // namespace

std::vector<platform::IconImage> viewerIcons() {
  std::vector<platform::IconImage> icons;
  for (const IconPixels& icon : kIconPixels)
    icons.push_back({icon.size, std::vector<uint8_t>(icon.rgba, icon.rgba + icon.bytes)});
  return icons;
}
