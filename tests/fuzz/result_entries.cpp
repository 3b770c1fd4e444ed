// The result target's entry: the helper's messages and the shared file's bytes as the parent
// reads them.
#include <algorithm>
#include <cstring>

#include "import/result_transfer.h"
#include "scene/limits.h"
#include "tests/fuzz/fuzz_entries.h"

namespace {

constexpr const char* kResultName = "in.obj";

// Handed to adoptSceneArrays along with pointers into read.file. It does nothing because the
// vector owns those bytes and frees them itself.
void keepBuffer(void*, size_t) {}

// What every result read from any bytes must hold.
std::string checkReadResult(const ImportResult& r) {
  // A failed import must give a reason and carry no vertices; its images are not looked at.
  if (!r.ok) {
    if (r.error.empty()) return "a failure without a reason";
    if (r.geometry.vertexCount != 0) return "a failure that holds a scene";
    return {};
  }
  if (!r.error.empty()) return "a success with an error";
  const SceneGeometry& g = r.geometry;
  // Points count as vertices of their own: 5 vertices with 2 points leave 3, one triangle. A
  // success without vertices is broken too.
  if (g.vertexCount <= 0 || g.pointCount < 0 || g.pointCount > g.vertexCount ||
      (g.vertexCount - g.pointCount) % 3 != 0)
    return "not whole triangles and points";
  if (!batchTableProblem(g).empty()) return "a batch table that cannot be drawn";
  // Starting at -1 lets slot 0 pass and refuses negative slots; the strict rise also rules out
  // duplicates.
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

// Low byte first, matching what packResultInput and mendResultLengths store: 0x34, 0x12 reads as
// 0x1234.
uint16_t readU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Copies rather than casts, since texts of any length leave later fields unaligned. The caller
// must have checked that four bytes remain.
uint32_t loadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void storeU32(uint8_t* p, uint32_t v) {
  std::memcpy(p, &v, 4);
}

void storeU64(uint8_t* p, uint64_t v) {
  std::memcpy(p, &v, 8);
}

// The shared file's header: magic, vertices, batches, points, the fields' offset and bytes, the
// distinct vertices of a compact scene.
constexpr size_t kVerticesAt = 8, kFieldsOffsetAt = 24, kFieldsBytesAt = 32, kUniqueAt = 40;
constexpr size_t kHeaderBytes = 48;

// Walks the fields as they are written, making every image's pixel length its sides' product.
void mendFields(uint8_t* p, size_t size) {
  size_t at = 0;
  // `at` never passes `size`, so the subtraction cannot wrap; every step forward is checked with
  // this first.
  const auto has = [&](size_t bytes) { return bytes <= size - at; };
  // A text is a four-byte length and then that many bytes. False means it runs past the end, which
  // stops the whole walk.
  const auto skipText = [&]() {
    if (!has(4)) return false;
    const uint32_t n = loadU32(p + at);
    at += 4;
    if (!has(n)) return false;
    at += n;
    return true;
  };
  if (!has(4)) return;
  at += 4;  // the outcome
  if (!skipText()) return;
  if (!has(4)) return;
  const uint32_t warnings = loadU32(p + at);
  at += 4;
  // The count needs no limit of its own: each turn uses up at least four bytes or returns, so a
  // huge count ends with the buffer.
  for (uint32_t i = 0; i < warnings; ++i)
    if (!skipText()) return;
  if (!has(4)) return;
  const uint32_t images = loadU32(p + at);
  at += 4;
  for (uint32_t i = 0; i < images && i < kTextureSlots; ++i) {
    // The fixed part of an image record is 28 bytes, with the sides at 4 and 8, the bytes per
    // pixel at 12 and the pixel length in the last four, at 24.
    if (!has(28)) return;
    const uint32_t width = loadU32(p + at + 4), height = loadU32(p + at + 8);
    const uint32_t bytesPerPixel = loadU32(p + at + 12);
    uint32_t pixelBytes = loadU32(p + at + 24);
    // Sides or pixel sizes over the limits are left alone, and the stored length then decides how
    // far the walk moves.
    if (width <= kMaxTextureSide && height <= kMaxTextureSide && bytesPerPixel <= 4) {
      pixelBytes = width * height * bytesPerPixel;
      storeU32(p + at + 24, pixelBytes);
    }
    // Steps by the mended length, so a 2 x 2 image of 4 bytes per pixel is passed over as 16 bytes
    // whatever its record claimed.
    at += 28;
    if (!has(pixelBytes)) return;
    at += pixelBytes;
    if (!has(4)) return;
    const uint32_t materials = loadU32(p + at);
    at += 4;
    for (uint32_t m = 0; m < materials; ++m)
      if (!skipText()) return;
    if (!skipText()) return;
  }
}

}  // namespace

// Works in place from the outside in: the message length fixes where the file starts, the header's
// counts fix where the fields start, and only then are the image lengths mended. An early return
// keeps what was mended so far; the input's size never changes.
void mendResultLengths(uint8_t* data, size_t size) {
  if (size < kResultInputHeader) return;
  size_t said = std::min<size_t>(readU16(data), size - kResultInputHeader);
  // Only whole messages are kept; the bytes cut off here become the start of the file.
  said -= said % kImportMessageBytes;
  data[0] = static_cast<uint8_t>(said & 0xff);
  data[1] = static_cast<uint8_t>(said >> 8);
  uint8_t* file = data + kResultInputHeader + said;
  const size_t fileBytes = size - kResultInputHeader - said;
  if (fileBytes < kHeaderBytes) return;
  int32_t n;
  std::memcpy(&n, file + kVerticesAt, 4);
  if (n < 0 || n > (1 << 20)) return;
  uint64_t unique;
  std::memcpy(&unique, file + kUniqueAt, 8);
  if (unique > (1 << 20)) return;
  // A count of distinct vertices above zero selects the compact layout, the same counts otherwise
  // the plain one.
  const uint64_t fieldsAt = unique > 0 ? sharedCompactLayout(unique, n, kResultFuzzPage).end
                                       : sharedSceneLayout(n, kResultFuzzPage).end;
  if (fieldsAt > fileBytes) return;
  // The fields take all that follows the arrays: with 5000 file bytes and arrays ending at 4096,
  // they start at 4096 and are 904 long. The check above keeps that difference from wrapping.
  storeU64(file + kFieldsOffsetAt, fieldsAt);
  storeU64(file + kFieldsBytesAt, fileBytes - fieldsAt);
  mendFields(file + fieldsAt, fileBytes - fieldsAt);
}

// Input bytes 0 and 1 give the messages' length, byte 2 the chunk size and byte 3 the pages to
// count as not stored. The scene's arrays may point into read.file, so the result must not outlive
// it.
ResultInputRead readResultInput(const uint8_t* data, size_t size) {
  ResultInputRead read;
  if (size < kResultInputHeader) return read;
  const size_t said = std::min<size_t>(readU16(data), size - kResultInputHeader);
  // Zero means all at once; otherwise 24 bytes in chunks of 10 arrive as 10, 10 and 4. With no
  // messages the loop below never runs, so a chunk of zero cannot spin.
  const size_t chunk = data[2] ? data[2] : said;
  const uint8_t* messages = data + kResultInputHeader;
  // The messages as the parent takes them off the pipe, a chunk at a time, up to the report.
  ImportMessages heard;
  platform::ChildHeard h = platform::ChildHeard::kGoOn;
  for (size_t at = 0; at < said && h == platform::ChildHeard::kGoOn; at += chunk)
    h = heard.take(messages + at, std::min(chunk, said - at));
  // Written as a negated range so that a NaN, which fails both comparisons, is caught as well.
  if (!(heard.progress() >= 0.0f && heard.progress() <= 1.0f))
    read.broken = "progress outside 0 to 1";
  // A helper that never reported, or garbled its messages, is ended and its file never read.
  if (h != platform::ChildHeard::kReported) return read;

  read.taken = true;
  // A buffer of its own, exactly as long as the file, so the sanitizer sees any read past it.
  read.file.assign(messages + said, data + size);
  std::vector<uint8_t>* file = &read.file;
  ResultWitness witness;
  // The subtraction stops at zero: for a file of three pages, a byte of 1 leaves two pages stored
  // and a byte of 5 leaves none.
  witness.storedBytes = file->size() - std::min(file->size(), size_t{data[3]} * kResultFuzzPage);
  witness.messages = heard.bytes().data();
  witness.messageBytes = heard.bytes().size();
  read.result = readResultBytes(file->data(), file->size(), kResultFuzzPage, witness, kResultName,
                                [&](int32_t n, const SharedSceneLayout& at) {
                                  // Checked before any pointer is formed, since the layout comes
                                  // from counts in the file; the empty scene gives the reader no
                                  // arrays to touch.
                                  if (at.end > file->size()) {
                                    read.broken = "arrays asked for past the file's end";
                                    return SceneGeometry{};
                                  }
                                  void* p[kSceneArrays];
                                  for (int a = 0; a < kSceneArrays; ++a)
                                    p[a] = file->data() + at.offset[a];
                                  return adoptSceneArrays(p, n, keepBuffer);
                                });
  return read;
}

// A rule broken during the read is reported first. Input whose messages never reach a report
// passes, as there is no result to judge.
std::string fuzzResult(const uint8_t* data, size_t size) {
  const ResultInputRead read = readResultInput(data, size);
  if (!read.broken.empty()) return read.broken;
  return read.taken ? checkReadResult(read.result) : std::string();
}

// The reverse of readResultInput. Header bytes 2 and 3 stay zero, so the messages arrive in one
// piece and the whole file counts as stored. The report goes last because the reader stops at it.
std::vector<uint8_t> packResultInput(const ImportResult& result,
                                     const std::vector<ImportMessage>& progress) {
  std::vector<uint8_t> out(kResultInputHeader, 0);
  std::vector<ImportMessage> messages = progress;
  messages.push_back(reportMessage());
  for (const ImportMessage& m : messages) out.insert(out.end(), m.begin(), m.end());
  const size_t said = out.size() - kResultInputHeader;
  // Two bytes hold the length, so the messages may total at most 65535 bytes.
  out[0] = static_cast<uint8_t>(said & 0xff);
  out[1] = static_cast<uint8_t>(said >> 8);
  const std::vector<uint8_t> file = encodeSharedResult(result, kResultFuzzPage);
  out.insert(out.end(), file.begin(), file.end());
  return out;
}

namespace {

// A zigzag between y 0 and 1 that moves along x every second vertex: k = 2 gives (1, 0, -1) and k
// = 3 gives (1, 1, -1.5).
Vec3 stripPosition(size_t k) {
  return {static_cast<float>(k / 2), static_cast<float>(k % 2), -0.5f * static_cast<float>(k)};
}

Vec3 stripNormal(size_t k) {
  return {0.0f, k % 3 == 0 ? -1.0f : 1.0f, 0.0f};
}

}  // namespace

// One triangle per slot, each sharing two vertices with the one before: triangle t uses strip
// vertices t, t + 1 and t + 2, written out in full for every corner.
SceneGeometry stripScene(const std::vector<int32_t>& slots) {
  const auto n = static_cast<int32_t>(3 * slots.size());
  SceneGeometry g = allocateScene(n);
  // The coordinates are filled as packed pairs of floats, two per vertex from the start of the
  // array.
  float* uvs = reinterpret_cast<float*>(g.texCoords.data());
  for (int32_t v = 0; v < n; ++v) {
    // Corner 7 is the second of triangle 2, so it takes strip vertex 2 + 1 = 3.
    const size_t k = static_cast<size_t>(v / 3 + v % 3);
    g.vertices[v] = stripPosition(k);
    g.normals[v] = stripNormal(k);
    g.colors[v] = {1.0f, 1.0f, 1.0f, 1.0f};
    uvs[2 * v] = 0.125f * static_cast<float>(k);
    uvs[2 * v + 1] = 1.0f - 0.25f * static_cast<float>(k);
    g.textureIds[v] = slots[static_cast<size_t>(v / 3)];
  }
  buildBatches(g);
  return g;
}

// The scene of stripScene with each strip vertex stored once: 4 slots make 12 corners over 6
// vertices. The formulas for positions, normals, coordinates and corners must match stripScene's,
// or the two forms stop describing the same scene.
CompactScene stripCompactScene(const std::vector<int32_t>& slots) {
  const SceneGeometry g = stripScene(slots);
  const auto unique = static_cast<int64_t>(slots.size() + 2);
  CompactScene c = allocateCompactScene(unique, g.vertexCount);
  for (int64_t k = 0; k < unique; ++k) {
    c.positions[k] = stripPosition(static_cast<size_t>(k));
    c.normals[k] = stripNormal(static_cast<size_t>(k));
    c.uvs[2 * k] = 0.125f * static_cast<float>(k);
    c.uvs[2 * k + 1] = 1.0f - 0.25f * static_cast<float>(k);
  }
  for (int32_t v = 0; v < g.vertexCount; ++v) c.corners[v] = static_cast<uint32_t>(v / 3 + v % 3);
  // Runs to batchCount inclusive, as the table has one closing entry after the last batch.
  for (int32_t b = 0; b <= g.batchCount; ++b) c.batches[b] = g.batches[b];
  c.batchCount = g.batchCount;
  return c;
}

// Pixel bytes count up in sevens modulo 256 (byte 37 is 259, stored as 3), so they repeat only
// after 256 bytes and a shifted copy shows. The materials and source are defaults a caller may
// replace.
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
