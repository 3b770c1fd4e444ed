// The result target's entry: the shared file's bytes as the parent reads them.
#include <cstring>

#include "import/result_transfer.h"
#include "tests/fuzz/fuzz_entries.h"

namespace {

constexpr const char* kResultName = "in.obj";

void keepBuffer(void*, size_t) {}

// What every result read from any bytes must hold.
std::string checkReadResult(const ImportResult& r) {
  if (!r.ok) {
    if (r.error.empty()) return "a failure without a reason";
    if (r.geometry.vertexCount != 0) return "a failure that holds a scene";
    return {};
  }
  if (!r.error.empty()) return "a success with an error";
  const SceneGeometry& g = r.geometry;
  if (g.vertexCount <= 0 || g.pointCount < 0 || g.pointCount > g.vertexCount ||
      (g.vertexCount - g.pointCount) % 3 != 0)
    return "not whole triangles and points";
  if (!batchTableProblem(g).empty()) return "a batch table that cannot be drawn";
  int32_t last = -1;
  for (const SlotImage& s : r.images) {
    if (s.slot <= last || s.slot >= kTextureSlots) return "slots not in order";
    last = s.slot;
    const TextureImage& t = s.image;
    if (t.width <= 0 || t.height <= 0 || t.width > kMaxTextureSide || t.height > kMaxTextureSide ||
        (t.bytesPerPixel != 3 && t.bytesPerPixel != 4) ||
        t.pixels.size() != static_cast<size_t>(t.width) * t.height * t.bytesPerPixel)
      return "slot " + std::to_string(s.slot) + " image does not hold its pixels";
  }
  return {};
}

}  // namespace

std::string fuzzResult(const uint8_t* data, size_t size) {
  // A buffer of its own, exactly as long as the input, so the sanitizer sees any read past it
  // and the arrays may be adopted in place.
  std::vector<uint8_t> file(data, data + size);
  std::string outside;
  // A helper that reported its file whole, every byte of it stored.
  const ImportMessage report = reportMessage();
  ResultWitness witness;
  witness.storedBytes = file.size();
  witness.messages = report.data();
  witness.messageBytes = report.size();
  const ImportResult r = readResultBytes(file.data(), file.size(), kResultFuzzPage, witness,
                                         kResultName, [&](int32_t n, const SharedSceneLayout& at) {
                                           if (at.end > file.size()) {
                                             outside = "arrays asked for past the file's end";
                                             return SceneGeometry{};
                                           }
                                           void* p[kSceneArrays];
                                           for (int a = 0; a < kSceneArrays; ++a)
                                             p[a] = file.data() + at.offset[a];
                                           return adoptSceneArrays(p, n, keepBuffer);
                                         });
  return outside.empty() ? checkReadResult(r) : outside;
}

std::vector<uint8_t> packResultInput(const ImportResult& result) {
  return encodeSharedResult(result, kResultFuzzPage);
}

SlotImage patternedSlotImage(int32_t slot, int32_t width, int32_t height, int32_t bytesPerPixel) {
  SlotImage s;
  s.slot = slot;
  s.image.width = width;
  s.image.height = height;
  s.image.bytesPerPixel = bytesPerPixel;
  s.image.pixelFormat = bytesPerPixel == 4 ? kFormatBgra : kFormatBgr;
  s.image.internalFormat = bytesPerPixel == 4 ? kFormatCompressedRgba : kFormatCompressedRgb;
  s.image.pixels =
      ZeroedArray<uint8_t>::allocate(static_cast<size_t>(width) * height * bytesPerPixel);
  for (size_t i = 0; i < s.image.pixels.size(); ++i)
    s.image.pixels[i] = static_cast<uint8_t>(i * 7);
  s.materials = {"brick", "tile"};
  s.source = "brick.png";
  return s;
}
