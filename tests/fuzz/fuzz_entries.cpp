#include "tests/fuzz/fuzz_entries.h"

#include <cmath>
#include <cstring>

#include "import/model_import.h"
#include "render/scene_renderer.h"
#include "scene/geometry.h"
#include "scene/tga.h"

namespace {

struct Span {
  const uint8_t* data = nullptr;
  size_t size = 0;     // bytes present
  int64_t length = 0;  // what the file's length says; -1 when missing
};

uint16_t readLength(const uint8_t* data, size_t size, size_t at) {
  // A header cut short reads as zeros: empty files.
  const uint8_t lo = at < size ? data[at] : 0;
  const uint8_t hi = at + 1 < size ? data[at + 1] : 0;
  return static_cast<uint16_t>(lo | (hi << 8));
}

// Splits the input into the five files.
void splitGeometryInput(const uint8_t* data, size_t size, Span (&files)[kGeometryFileCount]) {
  size_t offset = kGeometryHeaderBytes < size ? kGeometryHeaderBytes : size;
  for (int f = 0; f < kGeometryFileCount; ++f) {
    const uint16_t length = readLength(data, size, 2 * static_cast<size_t>(f));
    if (length == kMissingFile) {
      files[f] = {nullptr, 0, -1};
      continue;
    }
    const size_t present = std::min<size_t>(length, size - offset);
    files[f] = {data + offset, present,
                static_cast<int64_t>(std::min<size_t>(length, present + kMaxGeometryShortfall))};
    offset += present;
  }
}

// The checks below compare whole arrays with memcmp, never element by element: a loop here
// runs under coverage instrumentation and would cost more than the code it checks.

// Every one of `count` records of `unit` bytes equals the first: each equals the next.
bool allRecordsAlike(const void* p, size_t unit, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(p);
  return count <= 1 || std::memcmp(bytes, bytes + unit, (count - 1) * unit) == 0;
}

bool allZero(const uint8_t* p, size_t n) {
  return n == 0 || (p[0] == 0 && allRecordsAlike(p, 1, n));
}

// The array holds the file's bytes from its start, and zeros where the file has none.
std::string checkArray(const char* name, const void* array, size_t bytes, const Span& file) {
  const auto* p = static_cast<const uint8_t*>(array);
  const size_t copied = std::min(bytes, file.size);
  if (copied > 0 && std::memcmp(p, file.data, copied) != 0)
    return std::string(name) + " differ from the file's bytes";
  if (!allZero(p + copied, bytes - copied)) return std::string(name) + " not zero past the file";
  return {};
}

}  // namespace

std::vector<uint8_t> packGeometryInput(const std::vector<const std::vector<uint8_t>*>& files) {
  std::vector<uint8_t> out(kGeometryHeaderBytes, 0);
  for (size_t f = 0; f < kGeometryFileCount; ++f) {
    const std::vector<uint8_t>* file = f < files.size() ? files[f] : nullptr;
    const uint16_t length = file ? static_cast<uint16_t>(file->size()) : kMissingFile;
    out[2 * f] = static_cast<uint8_t>(length & 0xff);
    out[2 * f + 1] = static_cast<uint8_t>(length >> 8);
    if (file)
      out.insert(out.end(), file->begin(), file->begin() + (length == kMissingFile ? 0 : length));
  }
  return out;
}

std::string fuzzGeometry(const uint8_t* data, size_t size) {
  Span files[kGeometryFileCount];
  splitGeometryInput(data, size, files);

  GeometrySource source;
  source.length = [&files](GeometryFile f) { return files[f].length; };
  source.read = [&files](GeometryFile f, void* dest, size_t capacity) -> size_t {
    const size_t n = std::min(capacity, files[f].size);
    if (n > 0) std::memcpy(dest, files[f].data, n);
    return n;
  };

  std::string problem;
  const SceneGeometry scene = loadSceneGeometry(source, problem);
  const int32_t n = scene.vertexCount;
  const int32_t expected = files[kVerticesFile].length < 0
                               ? 0
                               : std::max(vertexCountForLength(files[kVerticesFile].length), 0);
  if (n != expected)
    return "vertex count " + std::to_string(n) + ", not " + std::to_string(expected);
  if (n == 0) return problem.empty() ? "an empty scene without a reason" : std::string();
  // Fewer than three vertices make no triangle, and that must be said.
  if (problem.empty() != (n >= 3))
    return "a scene of " + std::to_string(n) + " vertices with problem '" + problem + "'";

  const size_t count = static_cast<size_t>(n);
  if (scene.vertices.size() != count || scene.normals.size() != count ||
      scene.colors.size() != count || scene.texCoords.size() != count ||
      scene.textureIds.size() != count)
    return "an array not of N elements";
  std::string broken;
  if (!(broken = checkArray("positions", scene.vertices.data(), scene.vertices.bytes(),
                            files[kVerticesFile]))
           .empty() ||
      !(broken =
            checkArray("normals", scene.normals.data(), scene.normals.bytes(), files[kNormalsFile]))
           .empty() ||
      !(broken = checkArray("texture coordinates", scene.texCoords.data(), scene.texCoords.bytes(),
                            files[kTexCoordsFile]))
           .empty() ||
      !(broken = checkArray("texture slots", scene.textureIds.data(), scene.textureIds.bytes(),
                            files[kTextureIdFile]))
           .empty())
    return broken;
  const Color4& c = scene.colors[0];
  if (c.r != 1.0f || c.g != 1.0f || c.b != 1.0f || c.a != 1.0f ||
      !allRecordsAlike(scene.colors.data(), sizeof(Color4), count))
    return "a colour not white";

  // The batches, sentinel included, cover 0..N-1 in order, one slot each, maximal runs.
  if (scene.batchCount < 0 || static_cast<size_t>(scene.batchCount) >= scene.batches.size())
    return "batch count " + std::to_string(scene.batchCount) + " outside the table";
  const int32_t textures[kTextureSlots] = {};
  int32_t next = 0;
  for (int32_t k = 0; k <= scene.batchCount; ++k) {
    const DrawBatch& b = scene.batches[k];
    if (k == 0 && b.count == 0) continue;
    if (b.first != next || b.count <= 0) return "batch " + std::to_string(k) + " not contiguous";
    if (k == 0 && b.texture != -1) return "the sentinel holds a slot other than -1";
    if (k > 1 && b.texture == scene.batches[k - 1].texture)
      return "two batches of one slot in a row";
    if (scene.textureIds[b.first] != b.texture ||
        !allRecordsAlike(&scene.textureIds[b.first], sizeof(int32_t), b.count))
      return "a vertex in a batch of another slot";
    // Every slot, however wild, maps to a texture name without indexing past the table.
    if (textureForSlot(textures, b.texture) != 0) return "a texture for an empty slot";
    next = b.first + b.count;
  }
  if (next != n) return "batches end at " + std::to_string(next) + ", not at " + std::to_string(n);
  return {};
}

// A header may claim gigabytes; here the image is held to one page, so that no execution pays
// for clearing and copying memory under the sanitizers. The size decision is tested on its own.
constexpr TgaLimits kFuzzTgaLimits{kMaxTextureSide, size_t{1} << 12};

std::string fuzzTga(const uint8_t* data, size_t size) {
  const TgaParse parse = parseTga(data, size, kFuzzTgaLimits);
  const TextureImage& image = parse.image;
  if (parse.outcome == TgaOutcome::kFailed) {
    if (parse.reason.empty()) return "a failure without a reason";
    if (!parse.note.empty()) return "a note on a failed file";
    return image.pixels.empty() ? std::string() : "pixels for a failed file";
  }
  if (!parse.reason.empty()) return "an image with a reason: " + parse.reason;
  if (image.width <= 0 || image.height <= 0) return "an image of no size";
  if (image.width > kFuzzTgaLimits.maxSide || image.height > kFuzzTgaLimits.maxSide)
    return "an image with a side over the limit";
  if (image.bytesPerPixel != 3 && image.bytesPerPixel != 4) return "not 3 or 4 bytes a pixel";
  const bool bgr = image.bytesPerPixel == 3;
  if (image.pixelFormat != (bgr ? kFormatBgr : kFormatBgra) ||
      image.internalFormat != (bgr ? kFormatCompressedRgb : kFormatCompressedRgba))
    return "formats that do not match the bytes a pixel";
  // GL reads exactly width x height x bytesPerPixel bytes from the buffer.
  if (image.pixels.size() !=
      static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * image.bytesPerPixel)
    return "a pixel buffer not of width x height x bytes a pixel";
  if (image.pixels.size() > kFuzzTgaLimits.maxPixelBytes) return "more pixel bytes than allowed";
  // A plain file is noted exactly when it is shorter than its header says.
  TgaHeader h;
  readTgaHeader(data, size, h);
  if (!tgaRunLength(h) && (size < tgaBytesWanted(h, kFuzzTgaLimits)) == parse.note.empty())
    return "a truncation note that does not match the file's length";
  return {};
}

namespace {

// What a failed import must look like: a message naming the input, and nothing else.
std::string checkFailedImport(const ImportResult& r, const std::string& name) {
  if (r.error.rfind(name + ": ", 0) != 0) return "error does not name the input: " + r.error;
  if (r.geometry.vertexCount != 0 || !r.images.empty()) return "a failed import holds a scene";
  return {};
}

std::string checkImportedGeometry(const SceneGeometry& g) {
  if (g.vertexCount <= 0 || (g.vertexCount - g.pointCount) % 3 != 0) return "not whole triangles";
  // Fitted: every corner inside the box the fit promises (a little slack for rounding).
  const float reach = kFitSize * 1.01f;
  int64_t covered = 0;
  for (int32_t b = 1; b <= g.batchCount; ++b) {
    covered += g.batches[b].count;
    if (g.batches[b].texture < 0 || g.batches[b].texture >= kTextureSlots)
      return "slot out of range";
  }
  if (covered != g.vertexCount) return "batches do not cover the vertices";
  for (int32_t i = 0; i < g.vertexCount; ++i) {
    const Vec3 p = g.vertices[i], n = g.normals[i];
    if (!(std::fabs(p.x) <= reach && p.y >= -0.01f && p.y <= reach && std::fabs(p.z) <= reach))
      return "vertex " + std::to_string(i) + " outside the fitted box";
    if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z))
      return "normal not a number";
  }
  return {};
}

std::string checkSlotImages(const ImportResult& r) {
  int32_t last = -1;
  for (const SlotImage& s : r.images) {
    if (s.slot <= last || s.slot >= kTextureSlots) return "slots not in order";
    last = s.slot;
    const TextureImage& t = s.image;
    if (t.width <= 0 || t.height <= 0 || (t.bytesPerPixel != 3 && t.bytesPerPixel != 4) ||
        t.pixels.size() != static_cast<size_t>(t.width) * t.height * t.bytesPerPixel)
      return "slot " + std::to_string(s.slot) + " image does not hold its pixels";
  }
  if (r.images.empty()) return "no texture for the scene";
  for (const std::string& w : r.warnings)
    if (w.find('\n') != std::string::npos) return "a warning of more than one line";
  return {};
}

}  // namespace

std::string modelInputName(uint8_t first) {
  constexpr size_t kNames = sizeof kModelNames / sizeof kModelNames[0];
  return kModelNames[first % kNames];
}

std::string fuzzModel(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  const std::string name = modelInputName(data[0]);
  const ImportResult r = importModelFromMemoryHere(data + 1, size - 1, name, {});
  if (!r.ok) return checkFailedImport(r, name);
  const std::string geometry = checkImportedGeometry(r.geometry);
  return geometry.empty() ? checkSlotImages(r) : geometry;
}

std::string replayContainedModel(const uint8_t* data, size_t size, bool mayImport) {
  if (size == 0) return "an empty input";
  const std::string name = modelInputName(data[0]);
  const ImportResult r = importModelFromMemory(data + 1, size - 1, name, {});
  if (!r.ok) return checkFailedImport(r, name);
  if (!mayImport) return "imported, though assimp fails on it";
  const std::string geometry = checkImportedGeometry(r.geometry);
  return geometry.empty() ? checkSlotImages(r) : geometry;
}

std::vector<FuzzTarget> fuzzTargets() {
  return {{"geometry", fuzzGeometry}, {"tga", fuzzTga},     {"model", fuzzModel},
          {"result", fuzzResult},     {"cache", fuzzCache}, {"text", fuzzText}};
}
