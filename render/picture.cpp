#include "render/picture.h"

#include <GL/gl.h>

#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

Picture readFrame(int width, int height) {
  Picture picture;
  if (width <= 0 || height <= 0) return picture;
  picture.width = width;
  picture.height = height;
  const size_t row = static_cast<size_t>(width) * 3;
  std::vector<uint8_t> bottomUp(row * height);
  // Tightly packed rows, whatever the pack state was.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
  glPopClientAttrib();
  picture.rgb.resize(bottomUp.size());
  for (int y = 0; y < height; ++y)
    std::memcpy(&picture.rgb[y * row], &bottomUp[(height - 1 - y) * row], row);
  return picture;
}

std::vector<uint8_t> encodePng(const Picture& picture) {
  std::vector<uint8_t> bytes;
  const size_t expected = static_cast<size_t>(picture.width) * picture.height * 3;
  if (picture.width <= 0 || picture.height <= 0 || picture.rgb.size() != expected) return bytes;
  const auto append = [](void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* first = static_cast<const uint8_t*>(data);
    out->insert(out->end(), first, first + size);
  };
  if (!stbi_write_png_to_func(append, &bytes, picture.width, picture.height, 3, picture.rgb.data(),
                              picture.width * 3))
    bytes.clear();
  return bytes;
}
