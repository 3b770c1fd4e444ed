/*
 * Makes model files in memory and reduces imported scenes to values a test can compare. The quad's
 * fixed 92-byte buffer and the JSON that describes it serve both a text form, which carries buffer
 * and picture as base64, and a binary form, which appends the picture to the buffer. On the way
 * back, triangles become rounded, ordered keys, so neither their order nor their starting corner
 * counts, while two import results are compared directly, stopping at the first difference.
 */
#include "tests/support/model_files.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

void writeText(const TempDir& dir, const std::string& name, const std::string& text) {
  dir.write(name, text.data(), text.size());
}

std::vector<uint8_t> pngBytes(int width, int height, int channels,
                              const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> out;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(context);
        const auto* p = static_cast<const uint8_t*>(data);
        bytes->insert(bytes->end(), p, p + size);
      },
      &out, width, height, channels, pixels.data(), width * channels);
  return out;
}

std::string base64(const std::vector<uint8_t>& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Packs up to three bytes into 24 bits and reads them as four 6-bit digits; missing bytes
    // count as zero and show as '='. The single byte 0xFF gives 0xFF0000, digits 63 and 48, so
    // "/w==".
    const uint32_t b = (uint32_t{bytes[i]} << 16) |
                       (i + 1 < bytes.size() ? uint32_t{bytes[i + 1]} << 8 : 0) |
                       (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    out += digits[(b >> 18) & 63];
    out += digits[(b >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(b >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? digits[b & 63] : '=';
  }
  return out;
}

namespace {

// Positions (48 bytes), texture coordinates (32) and indices (12) of the quad.
std::vector<uint8_t> quadBuffer() {
  const float positions[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  // glTF counts v from the top of the image.
  const float uvs[] = {0, 1, 1, 1, 1, 0, 0, 0};
  // Both triangles share the diagonal from corner 0 to corner 2 and run anticlockwise seen from
  // +Z, which agrees with the quad facing that way.
  const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
  std::vector<uint8_t> buffer(sizeof positions + sizeof uvs + sizeof indices);
  std::memcpy(buffer.data(), positions, sizeof positions);
  // Twelve floats fill bytes 0 to 47 and eight more fill 48 to 79. The byteOffset and byteLength
  // values in quadJson repeat this layout, so the two must change together.
  std::memcpy(buffer.data() + 48, uvs, sizeof uvs);
  std::memcpy(buffer.data() + 80, indices, sizeof indices);
  return buffer;
}

// The document; `buffer` is the buffer object, `image` the image object.
std::string quadJson(const std::string& buffer, const std::string& image, size_t extraViews) {
  // Views 0 to 2 serve the three accessors. A non-zero extraViews is the byte length of one
  // further view, number 3, that starts right after the quad's 92 bytes.
  return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],
"meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1},"indices":2,"material":0}]}],
"materials":[{"name":"picture","pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}],
"textures":[{"source":0}],"images":[)" +
         image + R"(],
"buffers":[)" +
         buffer + R"(],
"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":32},
{"buffer":0,"byteOffset":80,"byteLength":12})" +
         (extraViews
              ? R"(,{"buffer":0,"byteOffset":92,"byteLength":)" + std::to_string(extraViews) + "}"
              : std::string()) +
         R"(],
"accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},
{"bufferView":1,"componentType":5126,"count":4,"type":"VEC2"},
{"bufferView":2,"componentType":5123,"count":6,"type":"SCALAR"}]})";
}

// Lowest byte first, as GLB requires: 0x46546C67 goes out as 67 6C 54 46, which spells glTF.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::string gltfQuad(const std::vector<uint8_t>& png) {
  const std::vector<uint8_t> buffer = quadBuffer();
  return quadJson(
      R"({"byteLength":92,"uri":"data:application/octet-stream;base64,)" + base64(buffer) + "\"}",
      R"({"uri":"data:image/png;base64,)" + base64(png) + "\"}", 0);
}

std::vector<uint8_t> glbFile(std::string json, const std::vector<uint8_t>& bin) {
  while (json.size() % 4) json += ' ';
  std::vector<uint8_t> out;
  put32(out, 0x46546C67);  // "glTF"
  put32(out, 2);
  // The total covers the 12-byte file header, an 8-byte header for each of the two chunks and both
  // bodies. It is worked out after the JSON was padded, so the blanks are counted.
  put32(out, static_cast<uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
  put32(out, static_cast<uint32_t>(json.size()));
  put32(out, 0x4E4F534A);  // "JSON"
  out.insert(out.end(), json.begin(), json.end());
  put32(out, static_cast<uint32_t>(bin.size()));
  put32(out, 0x004E4942);  // "BIN"
  out.insert(out.end(), bin.begin(), bin.end());
  return out;
}

// The picture lands at byte 92, where view 3 begins. That view gets the PNG's own length, while
// the buffer's byteLength also counts the zero bytes that pad the chunk to a multiple of four.
std::vector<uint8_t> glbQuad(const std::vector<uint8_t>& png) {
  std::vector<uint8_t> bin = quadBuffer();
  bin.insert(bin.end(), png.begin(), png.end());
  while (bin.size() % 4) bin.push_back(0);
  return glbFile(quadJson(R"({"byteLength":)" + std::to_string(bin.size()) + "}",
                          R"({"bufferView":3,"mimeType":"image/png"})", png.size()),
                 bin);
}

CornerKey cornerKey(Vec3 p, Vec3 n, float u, float v, int slot) {
  // Thousandths as whole numbers: 0.33333 and 0.3334 both become 333, so small float errors vanish
  // unless they straddle a rounding boundary.
  auto r = [](float x) { return static_cast<int>(std::lround(x * 1000.0f)); };
  return {{r(p.x), r(p.y), r(p.z)}, {r(n.x), r(n.y), r(n.z)}, {r(u), r(v)}, slot};
}

TriangleKey canonical(TriangleKey t) {
  const auto first = std::min_element(t.begin(), t.end());
  // Rotating, not sorting, keeps the winding: corners C A B become A B C, but the flipped triangle
  // C B A becomes A C B and stays different.
  std::rotate(t.begin(), first, t.end());
  return t;
}

std::vector<TriangleKey> sceneTriangles(const SceneGeometry& g) {
  std::vector<TriangleKey> triangles;
  const float* uv = reinterpret_cast<const float*>(g.texCoords.data());
  for (int32_t v = 0; v + 2 < g.vertexCount; v += 3) {
    TriangleKey t;
    for (int k = 0; k < 3; ++k)
      t[k] = cornerKey(g.vertices[v + k], g.normals[v + k], uv[2 * (v + k)], uv[2 * (v + k) + 1],
                       g.textureIds[v + k]);
    triangles.push_back(canonical(t));
  }
  // With the list sorted, two scenes match even when their triangles were stored in another order.
  std::sort(triangles.begin(), triangles.end());
  return triangles;
}

std::string describe(const std::vector<TriangleKey>& triangles) {
  std::string out;
  for (const TriangleKey& t : triangles) {
    // Streamed: a long chain of string + trips GCC 12's -Wrestrict at -O3.
    for (const CornerKey& c : t) {
      std::ostringstream corner;
      corner << "(" << c.p[0] << " " << c.p[1] << " " << c.p[2] << " | " << c.n[0] << " " << c.n[1]
             << " " << c.n[2] << " | " << c.uv[0] << " " << c.uv[1] << " | " << c.slot << ") ";
      out += corner.str();
    }
    out += "\n";
  }
  return out;
}

// The pointer refers into scene.images, so it lasts only as long as that vector stays unchanged.
const SlotImage* findSlot(const ImportResult& scene, int slot) {
  for (const SlotImage& s : scene.images)
    if (s.slot == slot) return &s;
  return nullptr;
}

std::vector<uint8_t> slotPixels(const ImportResult& scene, int slot) {
  const SlotImage* s = findSlot(scene, slot);
  if (!s) return {};
  return std::vector<uint8_t>(s->image.pixels.data(),
                              s->image.pixels.data() + s->image.pixels.size());
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

bool warned(const ImportResult& scene, const std::string& part) {
  return std::any_of(scene.warnings.begin(), scene.warnings.end(),
                     [&](const std::string& w) { return contains(w, part); });
}

namespace {

template <class T>
bool sameBytes(const ZeroedArray<T>& a, const ZeroedArray<T>& b) {
  // Sizes are compared first so memcmp stays within both arrays, and empty arrays count as equal
  // without their pointers being used.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.bytes()) == 0);
}

std::string imageDifference(const SlotImage& a, const SlotImage& b) {
  const TextureImage &x = a.image, &y = b.image;
  if (a.slot != b.slot) return "slots " + std::to_string(a.slot) + " and " + std::to_string(b.slot);
  if (x.width != y.width || x.height != y.height || x.bytesPerPixel != y.bytesPerPixel ||
      x.pixelFormat != y.pixelFormat || x.internalFormat != y.internalFormat ||
      !sameBytes(x.pixels, y.pixels))
    return "the image of slot " + std::to_string(a.slot);
  if (a.materials != b.materials || a.source != b.source)
    return "the materials or source of slot " + std::to_string(a.slot);
  return {};
}

}  // namespace

std::string resultDifference(const ImportResult& a, const ImportResult& b) {
  if (a.ok != b.ok || a.error != b.error) return "outcome: '" + a.error + "' and '" + b.error + "'";
  if (a.warnings != b.warnings) return "warnings";
  const SceneGeometry &g = a.geometry, &h = b.geometry;
  if (g.vertexCount != h.vertexCount || g.batchCount != h.batchCount)
    return "vertex or batch count";
  if (!sameBytes(g.vertices, h.vertices) || !sameBytes(g.normals, h.normals) ||
      !sameBytes(g.colors, h.colors) || !sameBytes(g.texCoords, h.texCoords) ||
      !sameBytes(g.textureIds, h.textureIds))
    return "vertex arrays";
  // The table is compared up to batchCount + 1 entries, so three for two batches; whatever lies
  // beyond is ignored. The counts were found equal above, so one length serves both.
  const size_t used = static_cast<size_t>(g.batchCount + 1) * sizeof(DrawBatch);
  if (g.batches.size() != h.batches.size() ||
      (g.batches.size() && std::memcmp(g.batches.data(), h.batches.data(), used) != 0))
    return "batch table";
  if (a.images.size() != b.images.size()) return "number of slot images";
  for (size_t i = 0; i < a.images.size(); ++i) {
    // Images are paired by position, so the same slots in another order count as a difference.
    const std::string d = imageDifference(a.images[i], b.images[i]);
    if (!d.empty()) return d;
  }
  return {};
}

std::string resultDifferenceShown(const ImportResult& a, const ImportResult& b) {
  std::string d = resultDifference(a, b);
  // This must match the exact text resultDifference returns for warnings; other differences pass
  // through unchanged.
  if (d != "warnings") return d;
  for (const ImportResult* r : {&a, &b}) {
    d += "\n  warnings:";
    for (const std::string& w : r->warnings) d += "\n    " + w;
  }
  return d;
}
