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

void clearUndrawnPixels(Picture& picture) {
  const size_t pixels = static_cast<size_t>(picture.width) * picture.height;
  if (pixels == 0) return;
  std::vector<GLuint> depth(pixels);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glReadPixels(0, 0, picture.width, picture.height, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
               depth.data());
  glPopClientAttrib();
  // The depth is cleared to the far plane, 1.0, the largest value an unsigned read gives.
  picture.alpha.assign(pixels, 0);
  const size_t row = static_cast<size_t>(picture.width);
  for (int y = 0; y < picture.height; ++y) {
    const GLuint* bottomUp = &depth[(picture.height - 1 - y) * row];
    for (size_t x = 0; x < row; ++x)
      picture.alpha[y * row + x] = bottomUp[x] == 0xFFFFFFFFu ? 0 : 255;
  }
}

namespace {

void appendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* first = static_cast<const uint8_t*>(data);
  out->insert(out->end(), first, first + size);
}

bool wellFormed(const Picture& picture) {
  const size_t pixels = static_cast<size_t>(picture.width) * picture.height;
  return picture.width > 0 && picture.height > 0 && picture.rgb.size() == pixels * 3 &&
         (picture.alpha.empty() || picture.alpha.size() == pixels);
}

}  // namespace

std::vector<uint8_t> encodePng(const Picture& picture) {
  std::vector<uint8_t> bytes;
  if (!wellFormed(picture)) return bytes;
  const size_t pixels = static_cast<size_t>(picture.width) * picture.height;
  // With an alpha channel the pixels are interleaved as RGBA first.
  std::vector<uint8_t> rgba(picture.alpha.empty() ? 0 : pixels * 4);
  for (size_t i = 0; i < picture.alpha.size(); ++i) {
    std::memcpy(&rgba[i * 4], &picture.rgb[i * 3], 3);
    rgba[i * 4 + 3] = picture.alpha[i];
  }
  const int channels = rgba.empty() ? 3 : 4;
  if (!stbi_write_png_to_func(appendBytes, &bytes, picture.width, picture.height, channels,
                              rgba.empty() ? picture.rgb.data() : rgba.data(),
                              picture.width * channels))
    bytes.clear();
  return bytes;
}

// JPEG has no alpha: the picture's colours as they are.
std::vector<uint8_t> encodeJpeg(const Picture& picture) {
  std::vector<uint8_t> bytes;
  if (!wellFormed(picture)) return bytes;
  if (!stbi_write_jpg_to_func(appendBytes, &bytes, picture.width, picture.height, 3,
                              picture.rgb.data(), kJpegQuality))
    bytes.clear();
  return bytes;
}
