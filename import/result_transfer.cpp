/*
 * Packs an import's outcome, strings, slot images and scene arrays into one shared file, and
 * checks and unpacks it in the receiving process. The child maps arrays from the file, fills them,
 * then writes the fields and the header, while small fixed records on a pipe tell progress, size
 * and completion. The parent takes those records as they come, seals and maps the file, checks
 * records, header, lengths, fields and batches in that order, and either adopts the mapped arrays
 * or lays a compact scene out in its own. Both sides work out offsets from the same layout
 * functions, so vertex counts and page size must agree.
 */
#include "import/result_transfer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// "texcoord" and the layout's version: a file that does not start with it holds no result.
constexpr uint64_t kResultMagic = 0x74786364'00000002;

// Copied to and from the file as raw bytes, padding included, so both processes must be built with
// the same members in the same order. Neither array offsets nor array lengths are stored: the
// reader derives them from the counts and only compares `fieldsOffset` with its own answer.
struct SharedResultHeader {
  uint64_t magic = 0;
  int32_t vertexCount = 0;
  int32_t batchCount = 0;
  int32_t pointCount = 0;
  uint64_t fieldsOffset = 0;
  uint64_t fieldsBytes = 0;
  // The distinct vertices of a compact scene; 0: the scene's own arrays.
  uint64_t uniqueCount = 0;
};

// The next multiple of `page`, or `bytes` itself when it is one already: with pages of 4096, 5000
// gives 8192, 4096 stays 4096 and 0 stays 0. `page` must not be 0.
uint64_t roundUp(uint64_t bytes, uint64_t page) {
  return (bytes + page - 1) / page * page;
}

// The fields, written in order.
class FieldWriter {
 public:
  // Numbers are copied in the machine's own byte order, which serves because both ends run on the
  // same machine.
  void u32(uint32_t v) { raw(&v, sizeof v); }
  void i32(int32_t v) { raw(&v, sizeof v); }
  // A length and then the characters, with no terminator, so text may hold any byte and an empty
  // string still takes four bytes.
  void text(const std::string& s) {
    u32(static_cast<uint32_t>(s.size()));
    raw(s.data(), s.size());
  }
  void raw(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  }
  std::vector<uint8_t> bytes;
};

// The fields read back: every read is checked against the bytes that are left; the first
// failure sticks.
class FieldReader {
 public:
  FieldReader(const uint8_t* data, size_t size) : p_(data), left_(size) {}
  // Copies nothing and moves nothing on when the bytes run out, so a caller may read several
  // fields in a row and look at `ok` once at the end.
  bool raw(void* out, size_t size) {
    if (!ok || size > left_) return ok = false;
    std::memcpy(out, p_, size);
    p_ += size;
    left_ -= size;
    return true;
  }
  // 0 after a failure, which looks like a stored 0: `ok` tells the two apart.
  uint32_t u32() {
    uint32_t v = 0;
    raw(&v, sizeof v);
    return v;
  }
  int32_t i32() {
    int32_t v = 0;
    raw(&v, sizeof v);
    return v;
  }
  std::string text() {
    const uint32_t size = u32();
    // The length is compared with what is left before the string is built, so a huge claimed
    // length costs no memory.
    if (!ok || size > left_) {
      ok = false;
      return {};
    }
    std::string s(reinterpret_cast<const char*>(p_), size);
    p_ += size;
    left_ -= size;
    return s;
  }
  // A count of items of at least `itemBytes` each that the bytes left can hold.
  uint32_t count(size_t itemBytes) {
    const uint32_t n = u32();
    // Divides what is left instead of multiplying `n`, which cannot overflow. With 100 bytes left
    // and items of at least 28, a count of 3 passes and 4 fails. A failed count comes back as 0,
    // so the caller's reserve and loop do nothing.
    if (ok && n > left_ / itemBytes) ok = false;
    return ok ? n : 0;
  }
  size_t left() const { return left_; }
  bool ok = true;

 private:
  const uint8_t* p_;
  size_t left_;
};

// readImage takes these fields in exactly this order; a change to one needs the same change in the
// other, and in the 28 bytes decodeResultFields counts per image if the leading numbers change.
void writeImage(FieldWriter& w, const SlotImage& s) {
  const TextureImage& t = s.image;
  w.i32(s.slot);
  w.i32(t.width);
  w.i32(t.height);
  w.i32(t.bytesPerPixel);
  w.u32(t.pixelFormat);
  w.u32(t.internalFormat);
  w.u32(static_cast<uint32_t>(t.pixels.size()));
  w.raw(t.pixels.data(), t.pixels.size());
  w.u32(static_cast<uint32_t>(s.materials.size()));
  for (const std::string& m : s.materials) w.text(m);
  w.text(s.source);
}

// Why the image is not one the viewer can upload; empty when it is.
std::string imageProblem(const TextureImage& t, uint32_t pixelBytes) {
  // Both sides must be positive and within the limit before they are multiplied below.
  if (t.width <= 0 || t.height <= 0 || t.width > kMaxTextureSide || t.height > kMaxTextureSide)
    return "an image of " + std::to_string(t.width) + " x " + std::to_string(t.height);
  // Size, pixel format and internal format are accepted only as one of two whole combinations:
  // three bytes with the BGR pair or four with the BGRA pair. A mix, such as four bytes per pixel
  // with the BGR format, is refused.
  const bool bgr = t.bytesPerPixel == 3 && t.pixelFormat == kFormatBgr &&
                   t.internalFormat == kFormatCompressedRgb;
  const bool bgra = t.bytesPerPixel == 4 && t.pixelFormat == kFormatBgra &&
                    t.internalFormat == kFormatCompressedRgba;
  if (!bgr && !bgra) return "an image of an unknown pixel format";
  // Rows are packed with no padding: a BGR image of 5 x 2 must have exactly 30 bytes. The product
  // is taken in 64 bits so that it cannot wrap round to a matching 32-bit number.
  if (pixelBytes != static_cast<uint64_t>(t.width) * t.height * t.bytesPerPixel)
    return "an image whose pixels do not match its size";
  return {};
}

// Reads one image and returns why it cannot be used, or an empty string. `lastSlot` is the slot of
// the image before, -1 for the first.
std::string readImage(FieldReader& r, int32_t lastSlot, SlotImage& s) {
  TextureImage& t = s.image;
  s.slot = r.i32();
  t.width = r.i32();
  t.height = r.i32();
  t.bytesPerPixel = r.i32();
  t.pixelFormat = r.u32();
  t.internalFormat = r.u32();
  const uint32_t pixelBytes = r.u32();
  if (!r.ok) return "cut short";
  // Strictly rising slots rule out duplicates, and starting from -1 rules out negative ones as
  // well.
  if (s.slot <= lastSlot || s.slot >= kTextureSlots) return "slots out of order";
  const std::string problem = imageProblem(t, pixelBytes);
  if (!problem.empty()) return problem;
  // Checked before the allocation, so the memory asked for is no more than the bytes really
  // present. The size is above 0 by now, since imageProblem refuses empty sides, and an empty
  // array after allocating can only mean that memory ran out.
  if (pixelBytes > r.left()) return "cut short";
  t.pixels = ZeroedArray<uint8_t>::allocate(pixelBytes);
  if (t.pixels.empty()) return "no memory for an image";
  r.raw(t.pixels.data(), pixelBytes);
  // Each material is at least its four-byte length, which bounds the reserve. Text that runs out
  // inside the loop is caught by the `ok` at the end.
  const uint32_t materials = r.count(4);
  s.materials.reserve(materials);
  for (uint32_t i = 0; i < materials; ++i) s.materials.push_back(r.text());
  s.source = r.text();
  return r.ok ? std::string() : "cut short";
}

// The result made here is a fresh one, so whatever had been decoded before the problem was found
// is dropped with the caller's own.
ImportResult malformed(const std::string& name, const std::string& why) {
  ImportResult out;
  out.error = name + ": the importer gave a malformed result (" + why + ")";
  return out;
}

// The kinds of message on the helper's pipe, and the report's value.
constexpr uint32_t kMessageProgress = 0x676f7270;  // "prog"
constexpr uint32_t kMessageReport = 0x656e6f64;    // "done"
constexpr uint32_t kMessageSize = 0x657a6973;      // "size"
// The high half of the magic alone: a new layout version changes the low half, leaves the report
// record as it is and is caught when the header is read.
constexpr uint32_t kReportValue = static_cast<uint32_t>(kResultMagic >> 32);
// More than any honest helper says: progress is sent at most a thousand times.
constexpr size_t kMostMessageBytes = size_t{64} << 10;

// A record is the kind in bytes 0 to 3 and the value in bytes 4 to 7, eight in all, as
// kImportMessageBytes says.
ImportMessage message(uint32_t kind, uint32_t value) {
  ImportMessage m{};
  std::memcpy(m.data(), &kind, 4);
  std::memcpy(m.data() + 4, &value, 4);
  return m;
}

void readMessage(const uint8_t* at, uint32_t& kind, uint32_t& value) {
  std::memcpy(&kind, at, 4);
  std::memcpy(&value, at + 4, 4);
}

// The fraction a progress record carries; -1 when it is not one from 0 to 1.
float progressValue(uint32_t value) {
  // The value is the float's bit pattern, not a converted number. NaN fails both comparisons and
  // so comes out as -1 too.
  float f = 0;
  std::memcpy(&f, &value, sizeof f);
  return f >= 0.0f && f <= 1.0f ? f : -1.0f;
}

// The vertex count a size record carries; 0 when it is not one a scene can have.
int32_t sizeValue(uint32_t value) {
  // The bound comes before the cast, so a negative count sent by sizeMessage, which arrives as a
  // value above the int32 range, becomes 0 and is refused by the callers.
  return value <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max())
             ? static_cast<int32_t>(value)
             : 0;
}

// A result's fields and positions are stored whole, and they are more than a sixth of the
// file (positions 12 of a vertex's 60 bytes, less its page padding): a longer file has holes.
constexpr uint64_t kMostLengthPerStoredByte = 8;

std::string storedProblem(uint64_t size, uint64_t stored) {
  return std::to_string(size) + " bytes, " + std::to_string(stored) + " of them stored";
}

// The arrays at the places `at` gives in the mapped file; an empty scene when one cannot be
// mapped.
SceneGeometry mapArrays(const platform::SharedFile& file, int32_t n, const SharedSceneLayout& at,
                        platform::Mapping use) {
  // A failed mapping leaves a null in its place, which adoptSceneArrays turns into an empty scene
  // after taking charge of the others.
  void* p[kSceneArrays] = {};
  for (int a = 0; a < kSceneArrays; ++a) p[a] = file.map(at.offset[a], at.bytes[a], use);
  return adoptSceneArrays(p, n, platform::unmapShared);
}

// `uniqueCount` above 0 is what marks a compact scene, here and in the reader. A failed import has
// neither kind of scene and takes the second branch with a vertex count of 0. Either way the
// fields start where the layout ends, so `pageBytes` must be the size the arrays were mapped with.
SharedResultHeader headerFor(const ImportResult& result, size_t pageBytes, size_t fieldsBytes) {
  SharedResultHeader header;
  header.magic = kResultMagic;
  const CompactScene& c = result.compact;
  if (c.uniqueCount > 0) {
    header.vertexCount = c.vertexCount;
    header.batchCount = c.batchCount;
    header.uniqueCount = static_cast<uint64_t>(c.uniqueCount);
    // `pointCount` keeps its 0 in this branch; the reader refuses a compact scene with points.
    header.fieldsOffset = sharedCompactLayout(header.uniqueCount, c.vertexCount, pageBytes).end;
  } else {
    header.vertexCount = result.geometry.vertexCount;
    header.batchCount = result.geometry.batchCount;
    header.pointCount = result.geometry.pointCount;
    header.fieldsOffset = sharedSceneLayout(header.vertexCount, pageBytes).end;
  }
  header.fieldsBytes = fieldsBytes;
  return header;
}

// Lays out arrays of `bytes` one after another from the header's page, each from a page
// boundary; `end` stays 0 when they would pass 64 bits.
SharedSceneLayout layOut(const uint64_t* bytes, int arrays, size_t pageBytes) {
  // With pages of 4096 and a first array of 12000 bytes, that array starts at 4096 and the next at
  // 16384, the page boundary after 16096. Page starts let each array be mapped, and later
  // released, by itself.
  SharedSceneLayout layout;
  layout.arrays = arrays;
  uint64_t at = pageBytes;  // the header's page
  for (int a = 0; a < arrays; ++a) {
    // Written as a subtraction so that the test itself does not add two large numbers. Returning
    // here leaves `end` at 0, the mark of a layout that does not fit.
    if (bytes[a] > UINT64_MAX / 2 - at) return layout;
    layout.offset[a] = at;
    layout.bytes[a] = bytes[a];
    at = roundUp(at + bytes[a], pageBytes);
  }
  // Slots past the last array, the sixth of a compact scene, point at the end with 0 bytes.
  for (int a = arrays; a < kSceneArrays; ++a) layout.offset[a] = at;
  layout.end = at;
  return layout;
}

// The compact scene's arrays as they lie in the file at `file`, laid out as `at`.
CompactArrays compactArraysAt(const uint8_t* file, const SharedSceneLayout& at,
                              uint64_t uniqueCount, int32_t vertexCount) {
  // These are views into the mapped file, not copies, and hold only while it stays mapped. The
  // page starts give each element type the alignment it needs.
  CompactArrays a;
  a.positions = reinterpret_cast<const Vec3*>(file + at.offset[0]);
  a.normals = reinterpret_cast<const Vec3*>(file + at.offset[1]);
  a.uvs = reinterpret_cast<const float*>(file + at.offset[2]);
  a.uniqueCount = static_cast<int64_t>(uniqueCount);
  a.corners = reinterpret_cast<const uint32_t*>(file + at.offset[3]);
  a.vertexCount = vertexCount;
  return a;
}

// A compact scene's result, after its header's counts: its fields, then its arrays laid out
// in the result's own, once every count, length and corner is checked.
ImportResult readCompactResult(const uint8_t* file, size_t size, size_t pageBytes,
                               const SharedResultHeader& header, uint64_t storedBytes,
                               const std::string& name, const OwnArrays& own) {
  const int32_t n = header.vertexCount;
  if (header.pointCount != 0) return malformed(name, "points in a compact scene");
  const SharedSceneLayout at = sharedCompactLayout(header.uniqueCount, n, pageBytes);
  // The order matters: `fieldsOffset` is known to be within `size` before it is subtracted from
  // it. Since it also equals the end of the arrays, passing here puts every array inside the file.
  if (at.end == 0 || header.fieldsOffset != at.end || header.fieldsOffset > size ||
      header.fieldsBytes != size - header.fieldsOffset)
    return malformed(name, "fields outside the file");
  // Fields, positions and corners are written whole: a file holding fewer bytes has holes.
  if (storedBytes < header.fieldsBytes + at.bytes[0] + at.bytes[3])
    return malformed(name, storedProblem(size, storedBytes));
  ImportResult out;
  const std::string problem =
      decodeResultFields(file + header.fieldsOffset, header.fieldsBytes, out);
  if (!problem.empty()) return malformed(name, problem);
  // A failed import is a well-formed result: the helper's own error goes back as it is. This comes
  // before the test for no vertices because such a result has no scene.
  if (!out.ok) return out;
  if (n == 0) return malformed(name, "a scene of no vertices");
  const CompactArrays arrays = compactArraysAt(file, at, header.uniqueCount, n);
  // Memory is asked for only now, when `n` is known to be backed by a corner array that lies in
  // the file. A shortage is reported as such and not as a malformed result, since the file is not
  // at fault.
  out.geometry = own(n);
  if (out.geometry.vertexCount != n) {
    ImportResult failed;
    failed.error = name + ": out of memory for " + std::to_string(n) + " vertices";
    return failed;
  }
  // The table's used entries alone: the rest of its capacity is pages never written.
  if (header.batchCount < 0 || static_cast<size_t>(header.batchCount) >= out.geometry.batches.size())
    return malformed(name, "a batch count of " + std::to_string(header.batchCount));
  // Entries are numbered from 1, as batchTableProblem walks them, so a count of 3 needs entries 0
  // to 3, four in all. That is also why the count must be less than the table's size and not equal
  // to it.
  std::memcpy(out.geometry.batches.data(), file + at.offset[4],
              (static_cast<size_t>(header.batchCount) + 1) * sizeof(DrawBatch));
  out.geometry.batchCount = header.batchCount;
  // Checks the copied table, with its counts in place, before any corner is laid out by it.
  const std::string batches = batchTableProblem(out.geometry);
  if (!batches.empty()) return malformed(name, batches);
  const std::string corners = layOutCompactScene(arrays, out.geometry);
  if (!corners.empty()) return malformed(name, corners);
  return out;
}

}  // namespace

SharedSceneLayout sharedSceneLayout(int32_t vertexCount, size_t pageBytes) {
  // A negative count lays out as 0, so it cannot turn into a huge unsigned one.
  const uint64_t n = vertexCount > 0 ? static_cast<uint64_t>(vertexCount) : 0;
  const uint64_t bytes[kSceneArrays] = {
      n * sizeof(Vec3), n * sizeof(Vec3),    n * sizeof(Color4),
      n * sizeof(Vec3), n * sizeof(int32_t), batchCapacity(vertexCount) * sizeof(DrawBatch)};
  return layOut(bytes, kSceneArrays, pageBytes);
}

SharedSceneLayout sharedCompactLayout(uint64_t uniqueCount, int32_t vertexCount,
                                      size_t pageBytes) {
  const uint64_t n = vertexCount > 0 ? static_cast<uint64_t>(vertexCount) : 0;
  // Keeps the products below from wrapping before layOut can look at them. A larger count gets a
  // layout whose `end` is 0.
  constexpr uint64_t kMostUnique = UINT64_MAX / 4 / sizeof(Vec3);
  if (uniqueCount > kMostUnique) return SharedSceneLayout{kCompactArrays};
  // Positions, normals and texture coordinates are sized by the distinct vertices, with two floats
  // of coordinates each; corners and batches are sized by the vertices of the scene as drawn.
  const uint64_t bytes[kCompactArrays] = {uniqueCount * sizeof(Vec3), uniqueCount * sizeof(Vec3),
                                          uniqueCount * 2 * sizeof(float), n * sizeof(uint32_t),
                                          batchCapacity(vertexCount) * sizeof(DrawBatch)};
  return layOut(bytes, kCompactArrays, pageBytes);
}

// With too few pieces for the header and one per array, the whole file is a single piece.
// Otherwise each array gets the same number: 97 pieces for six arrays give 96 / 6 = 16 each, and
// for five arrays 96 / 5 = 19, held to 16.
std::vector<uint64_t> sharedPieceEnds(const SharedSceneLayout& at, size_t pageBytes, int pieces) {
  const uint64_t header = at.offset[0];
  if (pieces < 1 + at.arrays) return {at.end};
  const int perArray = std::min(kPiecesPerArray, (pieces - 1) / at.arrays);
  std::vector<uint64_t> ends = {header};
  for (int a = 0; a < at.arrays; ++a) {
    const uint64_t end = a + 1 < at.arrays ? at.offset[a + 1] : at.end;
    const uint64_t pages = (end - at.offset[a]) / pageBytes;
    for (int k = 1; k <= perArray; ++k) {
      // The multiplication comes before the division, which spreads the remainder: 10 pages in 4
      // pieces end at pages 2, 5, 7 and 10. The last cut falls exactly on the array's end.
      const uint64_t cut = at.offset[a] + pages * k / perArray * pageBytes;
      // An array with fewer pages than pieces gives repeated cuts, and skipping them leaves no
      // empty piece: 5 pages in 16 become 5 pieces of one page.
      if (cut > ends.back()) ends.push_back(cut);
    }
  }
  return ends;
}

SceneGeometry mapSceneArrays(platform::SharedFile& file, int32_t vertexCount) {
  if (vertexCount <= 0) return SceneGeometry{};
  const size_t page = platform::pageBytes();
  const SharedSceneLayout at = sharedSceneLayout(vertexCount, page);
  // The file is cut to its pieces before anything is mapped from it, and the same layout serves
  // for both, so array starts fall on piece ends.
  if (!platform::widenChildAddressSpace(at.end) ||
      !file.cut(sharedPieceEnds(at, page, file.pieces())))
    return SceneGeometry{};
  return mapArrays(file, vertexCount, at, platform::Mapping::kWrite);
}

// Only the counts and the empty arrays are set up here; the caller fills the arrays and
// `batchCount`. `vertexCount` is the number of corners, each an index into the `uniqueCount`
// distinct vertices.
CompactScene mapCompactArrays(platform::SharedFile& file, int64_t uniqueCount,
                              int32_t vertexCount) {
  if (uniqueCount <= 0 || vertexCount <= 0) return CompactScene{};
  const size_t page = platform::pageBytes();
  const SharedSceneLayout at =
      sharedCompactLayout(static_cast<uint64_t>(uniqueCount), vertexCount, page);
  if (at.end == 0 || !platform::widenChildAddressSpace(at.end) ||
      !file.cut(sharedPieceEnds(at, page, file.pieces())))
    return CompactScene{};
  void* p[kCompactArrays] = {};
  for (int a = 0; a < kCompactArrays; ++a)
    p[a] = file.map(at.offset[a], at.bytes[a], platform::Mapping::kWrite);
  const auto unique = static_cast<size_t>(uniqueCount);
  CompactScene c;
  c.positions = ZeroedArray<Vec3>::adopt(static_cast<Vec3*>(p[0]), unique, platform::unmapShared);
  c.normals = ZeroedArray<Vec3>::adopt(static_cast<Vec3*>(p[1]), unique, platform::unmapShared);
  c.uvs = ZeroedArray<float>::adopt(static_cast<float*>(p[2]), 2 * unique, platform::unmapShared);
  c.corners = ZeroedArray<uint32_t>::adopt(static_cast<uint32_t*>(p[3]),
                                           static_cast<size_t>(vertexCount), platform::unmapShared);
  c.batches = ZeroedArray<DrawBatch>::adopt(static_cast<DrawBatch*>(p[4]),
                                            batchCapacity(vertexCount), platform::unmapShared);
  // The nulls are looked for after all five pointers have been adopted, so the mappings that did
  // succeed already have an owner when `c` is dropped.
  for (int a = 0; a < kCompactArrays; ++a)
    if (!p[a]) return CompactScene{};
  c.uniqueCount = uniqueCount;
  c.vertexCount = vertexCount;
  return c;
}

// decodeResultFields reads this back field by field in the same order: outcome, error, warnings,
// images. Images must come in rising slot order or the decoder refuses them.
std::vector<uint8_t> encodeResultFields(const ImportResult& result) {
  FieldWriter w;
  w.u32(result.ok ? 1 : 0);
  w.text(result.error);
  w.u32(static_cast<uint32_t>(result.warnings.size()));
  for (const std::string& warning : result.warnings) w.text(warning);
  w.u32(static_cast<uint32_t>(result.images.size()));
  for (const SlotImage& image : result.images) writeImage(w, image);
  // `bytes` is a member of a local and not a local itself, so without the move it would be copied,
  // pixels and all.
  return std::move(w.bytes);
}

std::string decodeResultFields(const uint8_t* data, size_t size, ImportResult& out) {
  FieldReader r(data, size);
  const uint32_t ok = r.u32();
  out.ok = ok == 1;
  out.error = r.text();
  if (!r.ok) return "cut short";
  // Success must come with an empty error and failure with some text, so 1 with a message and 0
  // without one are both refused, as is any other number.
  if (ok > 1 || out.ok != out.error.empty()) return "an outcome that is neither success nor error";
  const uint32_t warnings = r.count(4);
  out.warnings.reserve(warnings);
  for (uint32_t i = 0; i < warnings; ++i) out.warnings.push_back(r.text());
  // 28 is the seven four-byte numbers that open an image. If the warnings ran out, this count is 0
  // and the next line reports it.
  const uint32_t images = r.count(28);
  if (!r.ok) return "cut short";
  // Strictly rising slots below kTextureSlots allow no more images than that, whatever the count
  // says.
  out.images.reserve(std::min<uint32_t>(images, kTextureSlots));
  int32_t lastSlot = -1;
  for (uint32_t i = 0; i < images; ++i) {
    SlotImage image;
    const std::string problem = readImage(r, lastSlot, image);
    if (!problem.empty()) return problem;
    lastSlot = image.slot;
    out.images.push_back(std::move(image));
  }
  // Every byte has to be accounted for, so extra data after the last image is an error.
  if (r.left() != 0) return std::to_string(r.left()) + " bytes past its end";
  return {};
}

// Walks the table with a running count of vertices covered: each batch must start where the last
// ended, hold at least one vertex and stay within the scene. The scene's `vertexCount`,
// `batchCount` and `pointCount` must be set before the call.
std::string batchTableProblem(const SceneGeometry& scene) {
  const int32_t n = scene.vertexCount;
  if (scene.batchCount < 0 || static_cast<size_t>(scene.batchCount) >= scene.batches.size())
    return "a batch count of " + std::to_string(scene.batchCount);
  int64_t covered = 0;
  for (int32_t b = 1; b <= scene.batchCount; ++b) {
    const DrawBatch& batch = scene.batches[b];
    if (batch.first != covered || batch.count <= 0 || batch.count > n - covered)
      return "batch " + std::to_string(b) + " does not follow on from the one before";
    if (batch.texture < 0 || batch.texture >= kTextureSlots)
      return "batch " + std::to_string(b) + " names slot " + std::to_string(batch.texture);
    // Triangles come first and points last. With 9 vertices of which 3 are points, triangles end
    // at 6: batches of 6 and 3 pass, while one of 7 starting at 0 is refused.
    const int64_t triangleEnd = n - scene.pointCount;
    if (covered < triangleEnd && covered + batch.count > triangleEnd)
      return "batch " + std::to_string(b) + " holds both triangles and points";
    covered += batch.count;
  }
  // Too many vertices were refused in the loop, so a difference here means the table stops early.
  if (covered != n) return "batches that leave vertices out";
  return {};
}

SceneGeometry adoptSceneArrays(void* const (&at)[kSceneArrays], int32_t vertexCount,
                               void (*release)(void* data, size_t bytes)) {
  SceneGeometry g;
  const size_t n = static_cast<size_t>(vertexCount);
  g.vertices = ZeroedArray<Vec3>::adopt(static_cast<Vec3*>(at[0]), n, release);
  g.normals = ZeroedArray<Vec3>::adopt(static_cast<Vec3*>(at[1]), n, release);
  g.colors = ZeroedArray<Color4>::adopt(static_cast<Color4*>(at[2]), n, release);
  g.texCoords = ZeroedArray<Vec3>::adopt(static_cast<Vec3*>(at[3]), n, release);
  g.textureIds = ZeroedArray<int32_t>::adopt(static_cast<int32_t*>(at[4]), n, release);
  g.batches = ZeroedArray<DrawBatch>::adopt(static_cast<DrawBatch*>(at[5]),
                                            batchCapacity(vertexCount), release);
  // Tested only after all six are adopted, so that the arrays that are there get released with
  // `g`. `vertexCount` is set last, and callers tell failure by its not being the count they asked
  // for.
  for (int a = 0; a < kSceneArrays; ++a)
    if (!at[a]) return SceneGeometry{};
  g.vertexCount = vertexCount;
  return g;
}

// The arrays are already in the file through the mappings they were filled in, so only the fields
// and header are written. A helper that dies between the two writes leaves no magic, and the file
// is refused.
bool writeSharedResult(platform::SharedFile& file, const ImportResult& result) {
  const std::vector<uint8_t> fields = encodeResultFields(result);
  SharedResultHeader header = headerFor(result, platform::pageBytes(), fields.size());
  if (!file.write(header.fieldsOffset, fields.data(), fields.size())) return false;
  return file.write(0, &header, sizeof header);
}

std::vector<uint8_t> encodeSharedResult(const ImportResult& result, size_t pageBytes) {
  const std::vector<uint8_t> fields = encodeResultFields(result);
  const SharedResultHeader header = headerFor(result, pageBytes, fields.size());
  // Starts as zeros up to the fields, so the gaps between arrays read as the untouched pages of a
  // real file would. `pageBytes` must be at least the header's size.
  std::vector<uint8_t> out(header.fieldsOffset, 0);
  std::memcpy(out.data(), &header, sizeof header);
  const SceneGeometry& g = result.geometry;
  const CompactScene& c = result.compact;
  const bool compact = c.uniqueCount > 0;
  const SharedSceneLayout at =
      compact ? sharedCompactLayout(header.uniqueCount, c.vertexCount, pageBytes)
              : sharedSceneLayout(g.vertexCount, pageBytes);
  const void* from[kSceneArrays] = {g.vertices.data(),  g.normals.data(),    g.colors.data(),
                                    g.texCoords.data(), g.textureIds.data(), g.batches.data()};
  const size_t held[kSceneArrays] = {g.vertices.bytes(),  g.normals.bytes(),    g.colors.bytes(),
                                     g.texCoords.bytes(), g.textureIds.bytes(), g.batches.bytes()};
  const void* fromCompact[kCompactArrays] = {c.positions.data(), c.normals.data(), c.uvs.data(),
                                             c.corners.data(), c.batches.data()};
  const size_t heldCompact[kCompactArrays] = {c.positions.bytes(), c.normals.bytes(),
                                              c.uvs.bytes(), c.corners.bytes(), c.batches.bytes()};
  for (int a = 0; a < at.arrays; ++a) {
    const void* p = compact ? fromCompact[a] : from[a];
    // Takes the smaller of what the array holds and what the layout gives it; an array that is
    // absent, as in a failed import, stays zeros.
    if (p) std::memcpy(out.data() + at.offset[a], p, std::min(compact ? heldCompact[a] : held[a], at.bytes[a]));
  }
  out.insert(out.end(), fields.begin(), fields.end());
  return out;
}

ImportMessage progressMessage(float fraction) {
  // Clamped to what progressValue accepts, since a record outside 0 to 1 would make the parent
  // call the stream garbled. NaN fails the first comparison and is sent as 0.
  fraction = fraction >= 0.0f ? (fraction <= 1.0f ? fraction : 1.0f) : 0.0f;
  uint32_t value = 0;
  std::memcpy(&value, &fraction, sizeof value);
  return message(kMessageProgress, value);
}

ImportMessage reportMessage() {
  return message(kMessageReport, kReportValue);
}

// The count must be above 0: the parent treats 0 or a negative one as garbled.
ImportMessage sizeMessage(int32_t vertexCount) {
  return message(kMessageSize, static_cast<uint32_t>(vertexCount));
}

// Chunks need not match records: 5 bytes and then 11 give no record after the first call and two
// after the second, `read_` marking where the next one starts. Once a report or a garbled record
// has been seen, the answer stays the same and later bytes are not kept.
platform::ChildHeard ImportMessages::take(const uint8_t* bytes, size_t size) {
  if (heard_ != platform::ChildHeard::kGoOn) return heard_;
  // The bytes kept stay within the limit, so the subtraction cannot wrap.
  if (size > kMostMessageBytes - bytes_.size()) return heard_ = platform::ChildHeard::kGarbled;
  bytes_.insert(bytes_.end(), bytes, bytes + size);
  for (; read_ + kImportMessageBytes <= bytes_.size(); read_ += kImportMessageBytes) {
    uint32_t kind = 0, value = 0;
    readMessage(bytes_.data() + read_, kind, value);
    if (kind == kMessageProgress && progressValue(value) >= 0.0f) {
      // Fractions are taken as they come, so progress may repeat or go back.
      progress_ = progressValue(value);
    } else if (kind == kMessageSize && vertexCount_ == 0 && sizeValue(value) > 0) {
      vertexCount_ = sizeValue(value);
    } else if (kind == kMessageReport && value == kReportValue) {
      read_ += kImportMessageBytes;
      // Nothing may follow the report; what arrives after it is checked with the rest.
      return heard_ = platform::ChildHeard::kReported;
    } else {
      return heard_ = platform::ChildHeard::kGarbled;
    }
  }
  return heard_;
}

// Goes through the whole stream again from its first byte, independent of what ImportMessages
// concluded. A report that is not the last record falls through to the final test and is refused,
// as is a second size record.
std::string messagesProblem(const uint8_t* messages, size_t size) {
  if (size == 0) return "no report";
  if (size % kImportMessageBytes != 0 || size > kMostMessageBytes)
    return "messages of " + std::to_string(size) + " bytes";
  bool sized = false;
  for (size_t at = 0; at < size; at += kImportMessageBytes) {
    uint32_t kind = 0, value = 0;
    readMessage(messages + at, kind, value);
    const bool last = at + kImportMessageBytes == size;
    if (kind == kMessageReport && value == kReportValue && last) return {};
    if (kind == kMessageSize && !sized && sizeValue(value) > 0) {
      sized = true;
      continue;
    }
    if (kind != kMessageProgress || progressValue(value) < 0.0f)
      return "a message of no known form";
  }
  return "no report";
}

ImportResult readSharedResult(platform::SharedFile& file, const std::vector<uint8_t>& messages,
                              const std::string& name, SceneReserve* reserve) {
  std::string why;
  // Sealing comes before the size is asked for: otherwise the length and contents could change
  // between a check and the read it allows.
  if (!file.seal(why)) return malformed(name, "cannot be sealed: " + why);
  const int64_t size = file.size();
  const int64_t stored = file.storedBytes();
  if (size < static_cast<int64_t>(sizeof(SharedResultHeader)) || stored < 0)
    return malformed(name, "no header");
  // What readResultBytes asks of the bytes stored bounds the length the file may have, before
  // a sparse length is mapped at all.
  if (static_cast<uint64_t>(size) / kMostLengthPerStoredByte > static_cast<uint64_t>(stored) ||
      static_cast<uint64_t>(size) > std::numeric_limits<size_t>::max())
    return malformed(name,
                     storedProblem(static_cast<uint64_t>(size), static_cast<uint64_t>(stored)));
  const auto bytes = static_cast<size_t>(size);
  // A copy on write: sealed, the file takes no writes, and the scene's arrays may be changed.
  auto* mapping = static_cast<uint8_t*>(file.map(0, bytes, platform::Mapping::kCopy));
  if (!mapping) return malformed(name, "a file that cannot be mapped");
  ResultWitness witness;
  witness.storedBytes = static_cast<uint64_t>(stored);
  witness.messages = messages.data();
  witness.messageBytes = messages.size();
  uint64_t arraysEnd = 0;  // the arrays' pages are theirs once adopted, the rest is unmapped
  // The first callback takes no memory of its own: it hands out places inside the mapping and
  // notes that it did, which decides below who unmaps what. The second serves compact scenes.
  ImportResult out = readResultBytes(mapping, bytes, platform::pageBytes(), witness, name,
                                     [&](int32_t n, const SharedSceneLayout& at) {
                                       void* p[kSceneArrays];
                                       for (int a = 0; a < kSceneArrays; ++a)
                                         p[a] = mapping + at.offset[a];
                                       arraysEnd = at.end;
                                       return adoptSceneArrays(p, n, platform::unmapShared);
                                     },
                                     [&](int32_t n) {
                                       return reserve ? reserve->take(n) : allocateScene(n);
                                     });
  // Covers refused files, failed imports and compact scenes. The strings and pixels in `out` are
  // copies, so nothing in it points into the mapping and the unmapping can finish after this
  // function returns.
  if (arraysEnd == 0) {
    // Nothing of it is kept (a compact result is laid out in arrays of this process's own).
    platform::letGoInBackground([mapping, bytes] { platform::unmapShared(mapping, bytes); });
  } else {
    platform::unmapShared(mapping, platform::pageBytes());  // the header's page
    // The arrays' own pages are left to their owners, even when the batch table was refused after
    // they were adopted. The fields start at a page boundary, so this tail can be unmapped apart
    // from them.
    if (bytes > arraysEnd) platform::unmapShared(mapping + arraysEnd, bytes - arraysEnd);
  }
  return out;
}

// Works from the cheapest check to the costliest, each step relying on the ones before: the
// messages, the header's counts, the place of the fields, the bytes stored, the fields themselves,
// and only then the arrays.
ImportResult readResultBytes(const uint8_t* file, size_t size, size_t pageBytes,
                             const ResultWitness& witness, const std::string& name,
                             const ResultArrays& arrays, const OwnArrays& own) {
  const std::string said = messagesProblem(witness.messages, witness.messageBytes);
  if (!said.empty()) return malformed(name, said);
  SharedResultHeader header;
  if (size < sizeof header) return malformed(name, "no header");
  std::memcpy(&header, file, sizeof header);
  if (header.magic != kResultMagic) return malformed(name, "no header");
  const int32_t n = header.vertexCount;
  const int32_t points = header.pointCount;
  // Whatever is not a point belongs to a triangle: 9 vertices with 3 points leave 6 and pass, with
  // 2 points leave 7 and fail. The signs are tested first, so the subtraction cannot overflow.
  if (n < 0 || points < 0 || points > n || (n - points) % 3 != 0)
    return malformed(
        name, std::to_string(n) + " vertices of which " + std::to_string(points) + " points");
  if (header.uniqueCount > 0)
    return readCompactResult(file, size, pageBytes, header, witness.storedBytes, name, own);
  const SharedSceneLayout at = sharedSceneLayout(n, pageBytes);
  // The file ends with its fields: its length is no claim of the header's.
  if (header.fieldsOffset != at.end || header.fieldsOffset > size ||
      header.fieldsBytes != size - header.fieldsOffset)
    return malformed(name, "fields outside the file");
  // Fields and positions are written whole: a file holding fewer bytes has holes in them.
  if (witness.storedBytes < header.fieldsBytes + at.bytes[0])
    return malformed(name, storedProblem(size, witness.storedBytes));
  ImportResult out;
  const std::string problem =
      decodeResultFields(file + header.fieldsOffset, header.fieldsBytes, out);
  if (!problem.empty()) return malformed(name, problem);
  if (!out.ok) return out;
  if (n == 0) return malformed(name, "a scene of no vertices");
  out.geometry = arrays(n, at);
  if (out.geometry.vertexCount != n) return malformed(name, "arrays that cannot be mapped");
  // The header's counts go in before the check because batchTableProblem reads them from the
  // scene; if it refuses them, `out` and its arrays are dropped.
  out.geometry.batchCount = header.batchCount;
  out.geometry.pointCount = points;
  const std::string batches = batchTableProblem(out.geometry);
  if (!batches.empty()) return malformed(name, batches);
  return out;
}
