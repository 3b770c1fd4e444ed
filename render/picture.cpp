/*
 * Reads the frame out of GL and packs it into PNG or JPEG bytes in memory. readFrame takes the
 * colours, clearUndrawnPixels can then add alpha from the depth buffer, and both encoders check
 * the sizes first and return an empty vector on failure. GL delivers the bottom row first, so both
 * readers turn the rows over, which keeps colour and alpha in the same order.
 */
#include "render/picture.h"

#include <GL/gl.h>

#include <zlib.h>

#include <cstring>
#include <iterator>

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
  // With an alignment of 4, a picture 5 pixels wide would have its 15-byte rows padded to 16, and
  // glReadPixels would write past the end of bottomUp.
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

// Must run while the depth buffer still holds the frame that readFrame took, since pixels are
// matched by position alone.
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

constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kFilterSub = 1;

// Most significant byte first, as PNG stores its integers: 640 is written as 0, 0, 2, 128.
void appendBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A chunk: its length, its type, its data, and the CRC of type and data.
void appendChunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& data) {
  // The length counts the data alone, so IEND, which has none, gets 0 but still a CRC over its
  // four letters.
  appendBigEndian(out, static_cast<uint32_t>(data.size()));
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32_z(crc32(0L, Z_NULL, 0), &out[typeAt], 4 + data.size());
  appendBigEndian(out, static_cast<uint32_t>(crc));
}

// The callback stb writes through: it may be called many times for one picture, so each piece goes
// after the last. `context` is encodeJpeg's vector.
void appendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* first = static_cast<const uint8_t*>(data);
  out->insert(out->end(), first, first + size);
}

// The encoders index by width and height without further checks, so buffers of another size are
// turned away here, as is the empty Picture that readFrame returns for a size of zero.
bool wellFormed(const Picture& picture) {
  const size_t pixels = static_cast<size_t>(picture.width) * picture.height;
  return picture.width > 0 && picture.height > 0 && picture.rgb.size() == pixels * 3 &&
         (picture.alpha.empty() || picture.alpha.size() == pixels);
}

}  // namespace

std::vector<uint8_t> encodePng(const Picture& picture) {
  if (!wellFormed(picture)) return {};
  const int channels = picture.alpha.empty() ? 3 : 4;
  const size_t row = static_cast<size_t>(picture.width) * channels;
  // Each row filtered by its left neighbour (PNG's "Sub"): a rendered picture is mostly runs of
  // one colour and gentle gradients, which this makes runs of small numbers for deflate.
  std::vector<uint8_t> filtered((row + 1) * picture.height);
  std::vector<uint8_t> line(row);
  for (int y = 0; y < picture.height; ++y) {
    const size_t first = static_cast<size_t>(y) * picture.width;
    for (size_t x = 0; x < static_cast<size_t>(picture.width); ++x) {
      std::memcpy(&line[x * channels], &picture.rgb[(first + x) * 3], 3);
      if (channels == 4) line[x * 4 + 3] = picture.alpha[first + x];
    }
    uint8_t* out = &filtered[static_cast<size_t>(y) * (row + 1)];
    out[0] = kFilterSub;
    const auto left = static_cast<size_t>(channels);
    // Differences wrap modulo 256, and the first pixel has no left neighbour and stays as it is:
    // the RGB bytes 10, 20, 30, 12, 20, 29 become 10, 20, 30, 2, 0, 255.
    for (size_t i = 0; i < row; ++i)
      out[1 + i] = static_cast<uint8_t>(line[i] - (i >= left ? line[i - left] : 0));
  }
  // compressBound gives the worst case for the buffer; compress2 then puts the true length in
  // packedBytes, and the resize cuts off the rest.
  uLongf packedBytes = compressBound(filtered.size());
  std::vector<uint8_t> packed(packedBytes);
  if (compress2(packed.data(), &packedBytes, filtered.data(), filtered.size(),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    return {};
  packed.resize(packedBytes);

  std::vector<uint8_t> bytes(std::begin(kPngSignature), std::end(kPngSignature));
  std::vector<uint8_t> header;
  appendBigEndian(header, static_cast<uint32_t>(picture.width));
  appendBigEndian(header, static_cast<uint32_t>(picture.height));
  // 8 bits a sample, RGB or RGBA, deflate, adaptive filtering, no interlace.
  header.insert(header.end(), {8, static_cast<uint8_t>(channels == 4 ? 6 : 2), 0, 0, 0});
  appendChunk(bytes, "IHDR", header);
  appendChunk(bytes, "IDAT", packed);
  appendChunk(bytes, "IEND", {});
  return bytes;
}

// JPEG has no alpha: the picture's colours as they are.
std::vector<uint8_t> encodeJpeg(const Picture& picture) {
  std::vector<uint8_t> bytes;
  if (!wellFormed(picture)) return bytes;
  // stb returns 0 on failure, when some bytes may already have been appended, so these are
  // dropped.
  if (!stbi_write_jpg_to_func(appendBytes, &bytes, picture.width, picture.height, 3,
                              picture.rgb.data(), kJpegQuality))
    bytes.clear();
  return bytes;
}
