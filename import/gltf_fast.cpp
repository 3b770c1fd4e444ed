#include "import/gltf_fast.h"

#include <assimp/postprocess.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "import/assimp_read.h"
#include "import/json_tree.h"
#include "import/kept_arrays.h"
#include "import/parallel_parts.h"
#include "platform/cores.h"

namespace {

static_assert(sizeof(aiVector3D) == 3 * sizeof(float), "a vertex must be three floats");

constexpr uint32_t kGlbMagic = 0x46546C67;  // "glTF"
constexpr uint32_t kJsonChunk = 0x4E4F534A;
constexpr uint32_t kBinChunk = 0x004E4942;
constexpr uint64_t kFloat = 5126, kUnsignedByte = 5121, kUnsignedShort = 5123, kUnsignedInt = 5125;
constexpr uint64_t kTriangles = 4;
// Primitives are told apart by their probe's x, exact in a float below this.
constexpr size_t kMostPrimitives = size_t{1} << 24;
// The most vertices and triangles of one primitive: what assimp's unsigned counts hold.
constexpr uint64_t kMostVertices = INT32_MAX;
// The most vertices of all primitives together, shared ones once for each, for a byte of file.
constexpr uint64_t kMostMarksPerByte = 4;

// The probe's values, each of which assimp must hand back as this reader expects.
const aiVector3D kProbeNormal(0.0f, 0.0f, 2.0f);
constexpr float kProbeU = 0.5f, kProbeV = 0.25f;

uint32_t read32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void putFloat(std::vector<uint8_t>& out, float f) {
  put32(out, std::bit_cast<uint32_t>(f));
}

void padTo(std::vector<uint8_t>& out, size_t multiple) {
  while (out.size() % multiple) out.push_back(0);
}

// Corner `i`'s vertex: of the indices at `p`, or the corner itself where there are none.
uint32_t indexAt(const uint8_t* p, unsigned bytes, int64_t i) {
  if (!p) return static_cast<uint32_t>(i);
  const uint8_t* q = p + i * bytes;
  if (bytes == 1) return *q;
  if (bytes == 2) return uint32_t{q[0]} | uint32_t{q[1]} << 8;
  return read32(q);
}

bool isArray(const JsonValue* v) {
  return v && v->kind == JsonValue::Kind::kArray;
}

bool isObject(const JsonValue* v) {
  return v && v->kind == JsonValue::Kind::kObject;
}

// An optional count: absent gives `fallback`.
bool countOr(const JsonValue& object, std::string_view key, uint64_t most, uint64_t fallback,
             uint64_t& out) {
  const JsonValue* v = object.find(key);
  if (!v) {
    out = fallback;
    return true;
  }
  return jsonCount(v, most, out);
}

// An array the document may leave out: empty then.
const std::vector<JsonValue>* listOf(const JsonValue& root, std::string_view key) {
  static const std::vector<JsonValue> kNone;
  const JsonValue* v = root.find(key);
  if (!v) return &kNone;
  return isArray(v) ? &v->items : nullptr;
}

// What the file's JSON and chunks say, as the checks go.
struct Document {
  const uint8_t* bin = nullptr;  // the binary chunk
  uint64_t bufferBytes = 0;      // buffer 0's byteLength
  JsonValue root;
  std::vector<JsonValue>* accessors = nullptr;
  std::vector<JsonValue>* views = nullptr;
  std::vector<JsonValue>* buffers = nullptr;
  std::vector<bool> geometryAccessor, geometryView;
  bool text = false;  // a .gltf file, its first buffer a file of its own
};

// One accessor of geometry, checked: its bytes, element count and component type.
struct Attribute {
  const uint8_t* data = nullptr;
  uint64_t count = 0;
  uint64_t componentType = 0;
};

// The accessor `index` of one of `types` components (`sizes` bytes each) and `components` of
// them an element, named as `type`; empty when it is one this reader takes.
std::string checkAccessor(Document& doc, const JsonValue* ref, const uint64_t* types,
                          const unsigned* sizes, int typeCount, std::string_view type,
                          unsigned components, Attribute& out) {
  uint64_t index = 0;
  if (!jsonCount(ref, doc.accessors->size() - 1, index)) return "an accessor it cannot find";
  const JsonValue& a = (*doc.accessors)[index];
  if (!isObject(&a)) return "an accessor that is not an object";
  if (a.find("sparse")) return "a sparse accessor";
  if (a.find("extensions")) return "an accessor with extensions";
  const JsonValue* normalized = a.find("normalized");
  if (normalized && normalized->kind != JsonValue::Kind::kFalse) return "a normalized accessor";
  if (!jsonStringIs(a.find("type"), type)) return "an accessor of another type";
  uint64_t component = 0;
  if (!jsonCount(a.find("componentType"), UINT32_MAX, component))
    return "an accessor without its component type";
  int t = 0;
  while (t < typeCount && types[t] != component) ++t;
  if (t == typeCount) return "an accessor of another component type";
  const uint64_t size = sizes[t], element = size * components;
  uint64_t view = 0, offset = 0, count = 0;
  if (!jsonCount(a.find("bufferView"), doc.views->size() - 1, view))
    return "an accessor without its buffer view";
  if (!countOr(a, "byteOffset", UINT32_MAX, 0, offset) ||
      !jsonCount(a.find("count"), kMostVertices, count) || count == 0)
    return "an accessor of no count or offset it takes";
  const JsonValue& v = (*doc.views)[view];
  if (!isObject(&v) || v.find("extensions")) return "a buffer view it does not take";
  uint64_t buffer = 0, viewOffset = 0, viewLength = 0, stride = 0;
  if (!jsonCount(v.find("buffer"), UINT32_MAX, buffer) || buffer != 0)
    return "geometry outside the binary chunk";
  if (!countOr(v, "byteOffset", UINT32_MAX, 0, viewOffset) ||
      !jsonCount(v.find("byteLength"), UINT32_MAX, viewLength) ||
      !countOr(v, "byteStride", UINT32_MAX, element, stride))
    return "a buffer view it does not take";
  if (stride != element) return "interleaved geometry";
  if (viewOffset + viewLength > doc.bufferBytes) return "a buffer view past its buffer";
  if (offset % size != 0 || viewOffset % size != 0) return "geometry out of alignment";
  if (offset + count * element > viewLength) return "an accessor past its buffer view";
  doc.geometryAccessor[index] = true;
  doc.geometryView[view] = true;
  out.data = doc.bin + viewOffset + offset;
  out.count = count;
  out.componentType = component;
  return {};
}

// What an attribute the scene has no use for holds: tangents, texture coordinates past the
// first set and vertex colours (the viewer draws its models white, with the first set). Its
// elements' type, or empty for any other name.
std::vector<std::string_view> leftOutTypes(std::string_view name) {
  // PREFIX and one digit from `first` to below `end` (the sets assimp's scene has room for).
  const auto numbered = [&](std::string_view prefix, int first, int end) {
    if (name.size() != prefix.size() + 1 || name.substr(0, prefix.size()) != prefix) return false;
    const int n = name.back() - '0';
    return n >= first && n < end;
  };
  if (name == "TANGENT") return {"VEC4"};
  if (numbered("TEXCOORD_", 1, AI_MAX_NUMBER_OF_TEXTURECOORDS)) return {"VEC2"};
  if (numbered("COLOR_", 0, AI_MAX_NUMBER_OF_COLOR_SETS)) return {"VEC4", "VEC3"};
  return {};
}

// The attribute `name` at `ref`, left out of the scene, checked as geometry of `count`
// elements: float components, as assimp's glTF reader reads them whole.
std::string checkLeftOut(Document& doc, std::string_view name, const JsonValue* ref,
                         uint64_t count) {
  static const uint64_t kFloats[] = {kFloat};
  static const unsigned kFloatSize[] = {4};
  std::string why = "an attribute of no type it takes";
  for (std::string_view type : leftOutTypes(name)) {
    Attribute a;
    why = checkAccessor(doc, ref, kFloats, kFloatSize, 1, type, type == "VEC2" ? 2 : type == "VEC3" ? 3 : 4, a);
    if (why.empty()) return a.count == count ? std::string() : "attributes of different counts";
  }
  return why;
}

// Takes the primitive's geometry into `out`; empty when this reader takes all of it.
std::string checkPrimitive(Document& doc, const JsonValue& prim, GlbPrimitive& out) {
  static const uint64_t kFloats[] = {kFloat};
  static const unsigned kFloatSize[] = {4};
  static const uint64_t kIndexTypes[] = {kUnsignedByte, kUnsignedShort, kUnsignedInt};
  static const unsigned kIndexSizes[] = {1, 2, 4};
  if (!isObject(&prim)) return "a primitive that is not an object";
  if (prim.find("targets")) return "morph targets";
  if (prim.find("extensions")) return "a primitive with extensions";
  uint64_t mode = 0;
  if (!countOr(prim, "mode", UINT32_MAX, kTriangles, mode) || mode != kTriangles)
    return "a primitive of other than triangles";
  const JsonValue* attributes = prim.find("attributes");
  if (!isObject(attributes)) return "a primitive without attributes";
  for (const auto& m : attributes->members)
    if (m.key != "POSITION" && m.key != "NORMAL" && m.key != "TEXCOORD_0") {
      if (leftOutTypes(m.key).empty())
        return "an attribute other than positions, normals, texture coordinates, tangents and "
               "colours";
      out.leftOut.emplace_back(m.key);
    }
  std::sort(out.leftOut.begin(), out.leftOut.end());
  // assimp takes numbered sets only from 0 on, one after another.
  for (const auto& [prefix, first] : {std::pair<std::string_view, char>{"TEXCOORD_", '0'},
                                      std::pair<std::string_view, char>{"COLOR_", '0'}}) {
    char next = first;
    for (const auto& m : attributes->members)
      if (m.key.size() == prefix.size() + 1 && m.key.substr(0, prefix.size()) == prefix)
        next = std::max<char>(next, static_cast<char>(m.key.back() + 1));
    for (char k = first; k < next; ++k)
      if (!attributes->find(std::string(prefix) + k)) return "sets of attributes with gaps";
  }
  const JsonValue* position = attributes->find("POSITION");
  const JsonValue* normal = attributes->find("NORMAL");
  const JsonValue* uv = attributes->find("TEXCOORD_0");
  if (!position) return "a primitive without positions";
  if (!normal) return "a primitive without normals";
  const JsonValue* indices = prim.find("indices");
  Attribute p, n, t, i;
  std::string why = checkAccessor(doc, position, kFloats, kFloatSize, 1, "VEC3", 3, p);
  if (why.empty()) why = checkAccessor(doc, normal, kFloats, kFloatSize, 1, "VEC3", 3, n);
  if (why.empty() && uv) why = checkAccessor(doc, uv, kFloats, kFloatSize, 1, "VEC2", 2, t);
  if (why.empty() && indices)
    why = checkAccessor(doc, indices, kIndexTypes, kIndexSizes, 3, "SCALAR", 1, i);
  if (!why.empty()) return why;
  if (n.count != p.count || (uv && t.count != p.count)) return "attributes of different counts";
  for (const auto& m : attributes->members)
    if (!leftOutTypes(m.key).empty()) {
      why = checkLeftOut(doc, m.key, &m.value, p.count);
      if (!why.empty()) return why;
    }
  // Without indices the vertices are the triangles' corners, one after another.
  if (!indices) i.count = p.count;
  if (i.count % 3 != 0)
    return indices ? "indices that are not whole triangles"
                   : "vertices that are not whole triangles";
  out.positions = p.data;
  out.normals = n.data;
  out.uvs = uv ? t.data : nullptr;
  out.indices = indices ? i.data : nullptr;
  out.indexBytes = i.componentType == kUnsignedByte ? 1 : i.componentType == kUnsignedShort ? 2 : 4;
  out.vertices = static_cast<uint32_t>(p.count);
  out.triangles = static_cast<int64_t>(i.count / 3);
  return {};
}

// Whether every reference to a buffer view or an accessor in `value` names one of the file's:
// the stand-in adds views and accessors of its own after them, which a reference past the
// file's would name. Keys that name accessors: those in any "attributes", and "indices",
// "inverseBindMatrices", "input" and "output" where they are numbers.
bool referencesInRange(const JsonValue& value, uint64_t views, uint64_t accessors,
                       bool inAttributes = false) {
  if (value.kind == JsonValue::Kind::kArray) {
    for (const JsonValue& item : value.items)
      if (!referencesInRange(item, views, accessors)) return false;
    return true;
  }
  if (value.kind != JsonValue::Kind::kObject) return true;
  for (const JsonMember& m : value.members) {
    uint64_t n = 0;
    const bool number = m.value.kind == JsonValue::Kind::kNumber;
    if (number && m.key == "bufferView" && !(jsonCount(&m.value, UINT32_MAX, n) && n < views))
      return false;
    if (number &&
        (inAttributes || m.key == "indices" || m.key == "inverseBindMatrices" ||
         m.key == "input" || m.key == "output") &&
        !(jsonCount(&m.value, UINT32_MAX, n) && n < accessors))
      return false;
    if (!referencesInRange(m.value, views, accessors, m.key == "attributes")) return false;
  }
  return true;
}

// Whether `ref`, where present as a count, names one of `marked`.
bool names(const JsonValue* ref, const std::vector<bool>& marked) {
  uint64_t index = 0;
  return jsonCount(ref, UINT32_MAX, index) && index < marked.size() && marked[index];
}

// Nothing but geometry reads the geometry's accessors and views.
std::string checkSharing(const Document& doc) {
  for (size_t a = 0; a < doc.accessors->size(); ++a)
    if (!doc.geometryAccessor[a] && isObject(&(*doc.accessors)[a]) &&
        names((*doc.accessors)[a].find("bufferView"), doc.geometryView))
      return "a buffer view both geometry and other data";
  if (const std::vector<JsonValue>* images = listOf(doc.root, "images"))
    for (const JsonValue& image : *images)
      if (isObject(&image) && names(image.find("bufferView"), doc.geometryView))
        return "a buffer view both geometry and an image";
  if (const std::vector<JsonValue>* skins = listOf(doc.root, "skins"))
    for (const JsonValue& skin : *skins)
      if (isObject(&skin) && names(skin.find("inverseBindMatrices"), doc.geometryAccessor))
        return "an accessor both geometry and a skin's";
  if (const std::vector<JsonValue>* animations = listOf(doc.root, "animations"))
    for (const JsonValue& animation : *animations) {
      const JsonValue* samplers = isObject(&animation) ? animation.find("samplers") : nullptr;
      if (!isArray(samplers)) continue;
      for (const JsonValue& s : samplers->items)
        if (isObject(&s) && (names(s.find("input"), doc.geometryAccessor) ||
                             names(s.find("output"), doc.geometryAccessor)))
          return "an accessor both geometry and an animation's";
    }
  return {};
}

// Every index names a vertex of its primitive; marks the primitives with a vertex none names.
// False when one does not, or the primitives of a file of `size` bytes hold too many vertices.
bool checkIndices(std::vector<GlbPrimitive>& primitives, size_t size, int parts) {
  std::vector<int64_t> starts = {0}, markStarts = {0};
  for (const GlbPrimitive& p : primitives) {
    starts.push_back(starts.back() + 3 * p.triangles);
    markStarts.push_back(markStarts.back() + p.vertices);
  }
  // Primitives may share their vertices; not so many that the marks outgrow the file.
  if (markStarts.back() > static_cast<int64_t>(kMostMarksPerByte * size)) return false;
  std::unique_ptr<uint8_t[]> used(new (std::nothrow) uint8_t[markStarts.back()]());
  if (!used) return false;
  std::atomic<bool> inRange{true};
  const int64_t total = starts.back();
  platform::runParts(parts, [&](int part) {
    bool ok = true;
    forEachPiece(starts, partBegin(total, parts, part), partBegin(total, parts, part + 1),
                 [&](size_t k, int64_t first, int64_t last) {
                   const GlbPrimitive& p = primitives[k];
                   uint8_t* marks = used.get() + markStarts[k];
                   for (int64_t i = first; i < last; ++i) {
                     const uint32_t v = indexAt(p.indices, p.indexBytes, i);
                     if (v >= p.vertices) {
                       ok = false;
                       return;
                     }
                     std::atomic_ref<uint8_t>(marks[v]).store(1, std::memory_order_relaxed);
                   }
                 });
    if (!ok) inRange = false;
  });
  if (!inRange) return false;
  for (size_t k = 0; k < primitives.size(); ++k)
    primitives[k].unreferenced =
        std::memchr(used.get() + markStarts[k], 0, primitives[k].vertices) != nullptr;
  return true;
}

// The count `n` as JSON text.
std::string text(uint64_t n) {
  return std::to_string(n);
}

void setMember(JsonValue& object, std::string_view key, std::string value) {
  if (JsonValue* v = object.find(key)) {
    v->replace(std::move(value));
    return;
  }
  object.members.push_back({key, JsonValue{}});
  object.members.back().value.replace(std::move(value));
}

// A new buffer view of `bytes` at the end of `bin`, and its accessor; the accessor's index.
uint64_t addProbe(Document& doc, std::vector<uint8_t>& bin, const std::vector<uint8_t>& bytes,
                  uint64_t componentType, uint64_t count, const char* type) {
  padTo(bin, 4);
  const uint64_t view = doc.views->size();
  doc.views->emplace_back();
  doc.views->back().replace(R"({"buffer":0,"byteOffset":)" + text(bin.size()) +
                            R"(,"byteLength":)" + text(bytes.size()) + "}");
  bin.insert(bin.end(), bytes.begin(), bytes.end());
  const uint64_t accessor = doc.accessors->size();
  doc.accessors->emplace_back();
  doc.accessors->back().replace(R"({"bufferView":)" + text(view) + R"(,"componentType":)" +
                                text(componentType) + R"(,"count":)" + text(count) +
                                R"(,"type":")" + type + "\"}");
  return accessor;
}

// The stand-in GLB: the views that are not geometry keep their bytes, moved into a binary
// chunk of their own; the geometry's views shrink to nothing that is read; each primitive
// gets a probe of its own.
std::string writeStandIn(Document& doc, std::vector<JsonValue*>& prims, GlbGeometry& out) {
  std::vector<uint8_t> bin;
  const size_t realViews = doc.views->size();
  for (size_t k = 0; k < realViews; ++k) {
    JsonValue& v = (*doc.views)[k];
    uint64_t buffer = 0, offset = 0, length = 0;
    if (!isObject(&v) || !jsonCount(v.find("buffer"), UINT32_MAX, buffer))
      return "a buffer view it does not take";
    if (buffer != 0) continue;
    if (doc.geometryView[k]) {
      setMember(v, "byteOffset", "0");
      setMember(v, "byteLength", "4");
      continue;
    }
    if (!countOr(v, "byteOffset", UINT32_MAX, 0, offset) ||
        !jsonCount(v.find("byteLength"), UINT32_MAX, length) || offset + length > doc.bufferBytes)
      return "a buffer view it does not take";
    // Where it was within 16 bytes, so that what its accessors read stays aligned.
    padTo(bin, 16);
    const size_t at = bin.size() + offset % 16;
    bin.resize(at);
    bin.insert(bin.end(), doc.bin + offset, doc.bin + offset + length);
    setMember(v, "byteOffset", text(at));
  }
  for (size_t g = 0; g < out.primitives.size(); ++g) {
    const GlbPrimitive& p = out.primitives[g];
    const uint64_t n = p.unreferenced ? 4 : 3;
    std::vector<uint8_t> positions, normals, uvs, indices;
    for (uint64_t k = 0; k < n; ++k) {
      putFloat(positions, static_cast<float>(g));
      putFloat(positions, static_cast<float>(k));
      putFloat(positions, -0.0f);
      for (float f : {kProbeNormal.x, kProbeNormal.y, kProbeNormal.z}) putFloat(normals, f);
      putFloat(uvs, kProbeU);
      putFloat(uvs, kProbeV);
    }
    for (uint32_t k = 0; k < 3; ++k)
      for (unsigned b = 0; b < p.indexBytes; ++b)
        indices.push_back(static_cast<uint8_t>(k >> (8 * b)));
    std::string attributes = R"({"POSITION":)" +
                             text(addProbe(doc, bin, positions, kFloat, n, "VEC3")) +
                             R"(,"NORMAL":)" + text(addProbe(doc, bin, normals, kFloat, n, "VEC3"));
    if (p.uvs) attributes += R"(,"TEXCOORD_0":)" + text(addProbe(doc, bin, uvs, kFloat, n, "VEC2"));
    const uint64_t type = p.indexBytes == 1   ? kUnsignedByte
                          : p.indexBytes == 2 ? kUnsignedShort
                                              : kUnsignedInt;
    prims[g]->find("attributes")->replace(attributes + "}");
    if (p.indices)
      prims[g]->find("indices")->replace(text(addProbe(doc, bin, indices, type, 3, "SCALAR")));
  }
  padTo(bin, 4);
  JsonValue& buffer0 = (*doc.buffers)[0];
  setMember(buffer0, "byteLength", text(bin.size()));
  std::string json;
  writeJson(doc.root, json);
  if (doc.text) {
    // A text file's stand-in is the same: the JSON, and its first buffer beside it.
    out.standIn.assign(json.begin(), json.end());
    out.standInBuffer = std::move(bin);
    return {};
  }
  while (json.size() % 4) json += ' ';
  std::vector<uint8_t>& s = out.standIn;
  s.clear();
  s.reserve(28 + json.size() + bin.size());
  put32(s, kGlbMagic);
  put32(s, 2);
  put32(s, static_cast<uint32_t>(28 + json.size() + bin.size()));
  put32(s, static_cast<uint32_t>(json.size()));
  put32(s, kJsonChunk);
  s.insert(s.end(), json.begin(), json.end());
  put32(s, static_cast<uint32_t>(bin.size()));
  put32(s, kBinChunk);
  s.insert(s.end(), bin.begin(), bin.end());
  return {};
}

// The JSON of either kind of file, its first buffer `binBytes` at doc.bin or, for a text file,
// from `readBuffer`; `fileBytes` bound what the check of the indices may allocate.
std::string parseDocument(std::string_view jsonText, uint64_t binBytes, uint64_t fileBytes,
                          const GltfBufferReader& readBuffer, int parts, Document& doc,
                          GlbGeometry& out);

}  // namespace

namespace {

// The bytes of a binary buffer a triangle takes at least (three 8-bit indices and the third of
// a vertex of positions and normals).
constexpr uint64_t kLeastGlbTriangleBytes = 11;

}  // namespace

int glbParts(uint64_t bytes) {
  return partsForTriangles(static_cast<int64_t>(bytes / kLeastGlbTriangleBytes));
}

std::string parseGlb(const uint8_t* data, size_t size, int parts, GlbGeometry& out) {
  out = GlbGeometry{};
  if constexpr (std::endian::native != std::endian::little) return "a big-endian machine";
  constexpr size_t kHeader = 12, kChunkHeader = 8;
  if (size < kHeader + kChunkHeader || read32(data) != kGlbMagic || read32(data + 4) != 2 ||
      read32(data + 8) != size)
    return "not a binary glTF 2 file of its length";
  const uint64_t jsonBytes = read32(data + 12);
  if (read32(data + 16) != kJsonChunk || jsonBytes > size - kHeader - kChunkHeader)
    return "no JSON chunk";
  const uint64_t binHeader = kHeader + kChunkHeader + (jsonBytes + 3) / 4 * 4;
  if (binHeader + kChunkHeader > size || read32(data + binHeader + 4) != kBinChunk)
    return "no binary chunk after the JSON";
  const uint64_t binBytes = read32(data + binHeader);
  const uint64_t binEnd = binHeader + kChunkHeader + binBytes;
  if (binEnd > size || size - binEnd >= 4) return "a binary chunk that is not the file's end";
  Document doc;
  doc.bin = data + binHeader + kChunkHeader;
  return parseDocument(std::string_view(reinterpret_cast<const char*>(data) + 20, jsonBytes),
                       binBytes, size, {}, parts, doc, out);
}

std::string parseGltfText(const uint8_t* data, size_t size, const GltfBufferReader& readBuffer,
                          int parts, GlbGeometry& out) {
  out = GlbGeometry{};
  if constexpr (std::endian::native != std::endian::little) return "a big-endian machine";
  Document doc;
  doc.text = true;
  return parseDocument(std::string_view(reinterpret_cast<const char*>(data), size), 0, size,
                       readBuffer, parts, doc, out);
}

namespace {

std::string parseDocument(std::string_view jsonText, uint64_t binBytes, uint64_t fileBytes,
                          const GltfBufferReader& readBuffer, int parts, Document& doc,
                          GlbGeometry& out) {
  std::string why;
  try {
    why = parseJson(jsonText, doc.root);
    if (!why.empty()) return "JSON it does not take: " + why;
    JsonValue& root = doc.root;
    if (!isObject(&root)) return "JSON that is not an object";
    const JsonValue* asset = root.find("asset");
    const JsonValue* version = isObject(asset) ? asset->find("version") : nullptr;
    if (!version || version->kind != JsonValue::Kind::kString ||
        version->text.substr(0, 3) != "\"2.")
      return "not glTF 2";
    const JsonValue* required = root.find("extensionsRequired");
    if (required && !(isArray(required) && required->items.empty())) return "extensions required";
    JsonValue* accessors = root.find("accessors");
    JsonValue* views = root.find("bufferViews");
    JsonValue* buffers = root.find("buffers");
    if (!isArray(accessors) || !isArray(views) || !isArray(buffers) || accessors->items.empty() ||
        views->items.empty() || buffers->items.empty())
      return "no accessors, buffer views or buffers";
    doc.accessors = &accessors->items;
    doc.views = &views->items;
    doc.buffers = &buffers->items;
    const JsonValue& buffer0 = buffers->items[0];
    if (!isObject(&buffer0)) return "a first buffer that is not an object";
    if (doc.text) {
      const JsonValue* uri = buffer0.find("uri");
      if (!uri || uri->kind != JsonValue::Kind::kString) return "a first buffer of no file";
      // A plain name beside the file, or a path below it: nothing to decode, nowhere else.
      const std::string_view name = uri->text.substr(1, uri->text.size() - 2);
      if (name.empty() || name.front() == '/' || name.find("..") != std::string_view::npos ||
          name.find_first_of("%\\:?#") != std::string_view::npos)
        return "a first buffer it does not look for";
      const std::span<const uint8_t> bytes = readBuffer ? readBuffer(name) : std::span<const uint8_t>();
      if (!bytes.data()) return "a first buffer it cannot read";
      doc.bin = bytes.data();
      binBytes = bytes.size();
      fileBytes += bytes.size();
      if (parts <= 0) parts = glbParts(fileBytes);
      out.standInBufferName = std::string(name);
    } else if (buffer0.find("uri")) {
      return "a first buffer that is not the binary chunk";
    }
    if (!jsonCount(buffer0.find("byteLength"), binBytes, doc.bufferBytes))
      return "a first buffer longer than its bytes";
    doc.geometryAccessor.assign(doc.accessors->size(), false);
    doc.geometryView.assign(doc.views->size(), false);
    JsonValue* meshes = root.find("meshes");
    if (!isArray(meshes) || meshes->items.empty()) return "no meshes";
    std::vector<JsonValue*> prims;
    for (JsonValue& mesh : meshes->items) {
      JsonValue* list = isObject(&mesh) ? mesh.find("primitives") : nullptr;
      if (!isArray(list)) return "a mesh without primitives";
      for (JsonValue& prim : list->items) {
        if (prims.size() == kMostPrimitives) return "too many primitives";
        out.primitives.emplace_back();
        prims.push_back(&prim);
        why = checkPrimitive(doc, prim, out.primitives.back());
        if (!why.empty()) return why;
      }
    }
    if (prims.empty()) return "no primitives";
    // assimp joins meshes only of one vertex layout: what is left out must be left out of all.
    for (const GlbPrimitive& p : out.primitives)
      if (p.leftOut != out.primitives.front().leftOut)
        return "primitives that differ in tangents, colours or texture coordinate sets";
    why = checkSharing(doc);
    if (!why.empty()) return why;
    if (!referencesInRange(doc.root, doc.views->size(), doc.accessors->size()))
      return "a reference to a buffer view or an accessor the file does not have";
    if (parts <= 0) parts = glbParts(fileBytes);
    out.parts = parts;
    if (!checkIndices(out.primitives, fileBytes, parts))
      return "an index past its primitive's vertices, or vertices shared too often";
    why = writeStandIn(doc, prims, out);
  } catch (const std::bad_alloc&) {
    return "out of memory";
  }
  return why;
}

}  // namespace

// One mesh's arrays as the scene had them, and the ones put in their place.
struct GlbSceneArrays::MeshArrays {
  KeptMeshArrays kept;  // the scene's own
  // The placed primitives it holds, in order (placements by index), and where each one's
  // vertices and faces start.
  std::vector<size_t> placed;
  std::vector<int64_t> vertexStarts, faceStarts;
  int perm[3] = {0, 1, 2};  // a face's corners, as the file's triangle has them
  bool withUvs = false;
  // What is put in; positions and normals are the file's own when the mesh is one primitive.
  ZeroedArray<aiVector3D> newVertices, newNormals, newUvs;
  ZeroedArray<unsigned> indices;
  // The faces, never destroyed: their indices point into `indices`.
  ZeroedArray<aiFace> faceBytes;
};

GlbSceneArrays::~GlbSceneArrays() {
  for (MeshArrays* m : meshes_) {
    m->kept.giveBack();
    delete m;
  }
}

namespace {

bool sameBits(const aiVector3D& a, const aiVector3D& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

aiVector3D probePosition(size_t primitive, unsigned corner) {
  return aiVector3D(static_cast<float>(primitive), static_cast<float>(corner), -0.0f);
}

unsigned probeSize(const GlbPrimitive& p) {
  return p.unreferenced ? 4 : 3;
}

// The mesh is one the stand-in gives: triangles with normals, no colours, tangents or bones.
bool standInMesh(const aiMesh* mesh) {
  if (!mesh || !mesh->mVertices || !mesh->mNormals || !mesh->mFaces || mesh->mNumFaces == 0)
    return false;
  if (mesh->mPrimitiveTypes != aiPrimitiveType_TRIANGLE) return false;
  if (mesh->mTangents || mesh->mBitangents || mesh->mNumBones > 0 || mesh->mNumAnimMeshes > 0)
    return false;
  if (mesh->mTextureCoords[0] && mesh->mNumUVComponents[0] != 2) return false;
  for (unsigned c = 0; c < AI_MAX_NUMBER_OF_COLOR_SETS; ++c)
    if (mesh->mColors[c]) return false;
  for (unsigned t = 1; t < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++t)
    if (mesh->mTextureCoords[t]) return false;
  return true;
}

// The placements by the first corner of their probe as placed, for finding them.
using ProbeKey = std::array<uint32_t, 3>;

ProbeKey keyOf(const aiVector3D& v) {
  return {std::bit_cast<uint32_t>(v.x), std::bit_cast<uint32_t>(v.y), std::bit_cast<uint32_t>(v.z)};
}

struct PlacementIndex {
  std::vector<std::pair<ProbeKey, size_t>> byFirstCorner;  // sorted

  explicit PlacementIndex(const std::vector<GlbPlacement>& placements) {
    for (size_t c = 0; c < placements.size(); ++c)
      byFirstCorner.emplace_back(
          keyOf(placements[c].position(probePosition(placements[c].primitive, 0))), c);
    std::sort(byFirstCorner.begin(), byFirstCorner.end());
  }
};

// Whether the probe of `placement` stands at vertex `v` of the mesh, as assimp's steps place it.
bool probeAt(const aiMesh& mesh, unsigned v, const GlbPlacement& placement,
             const std::vector<GlbPrimitive>& primitives) {
  const GlbPrimitive& p = primitives[placement.primitive];
  const bool uvs = mesh.mTextureCoords[0] != nullptr;
  const unsigned n = probeSize(p);
  if ((p.uvs != nullptr) != uvs || mesh.mNumVertices - v < n) return false;
  const aiVector3D normal = placement.normal(kProbeNormal);
  const aiVector3D uv(kProbeU, 1 - kProbeV, 0.0f);
  for (unsigned k = 0; k < n; ++k)
    if (!sameBits(mesh.mVertices[v + k],
                  placement.position(probePosition(placement.primitive, k))) ||
        !sameBits(mesh.mNormals[v + k], normal) ||
        (uvs && !sameBits(mesh.mTextureCoords[0][v + k], uv)))
      return false;
  return true;
}

bool samePlacement(const GlbPlacement& a, const GlbPlacement& b) {
  return a.primitive == b.primitive && a.moved == b.moved &&
         std::memcmp(&a.transform, &b.transform, sizeof a.transform) == 0;
}

// Reads the mesh's probes: placed primitives' vertices one after another, then a face for each
// of them in the same order. False when assimp laid them out in any other way, or when two
// placements could stand where one does.
bool readProbes(const aiMesh& mesh, const std::vector<GlbPrimitive>& primitives,
                const std::vector<GlbPlacement>& placements, const PlacementIndex& index, int* perm,
                bool& permKnown, std::vector<size_t>& order, std::vector<unsigned>& bases) {
  for (unsigned v = 0; v < mesh.mNumVertices;) {
    const ProbeKey key = keyOf(mesh.mVertices[v]);
    auto it = std::lower_bound(index.byFirstCorner.begin(), index.byFirstCorner.end(),
                               std::make_pair(key, size_t{0}));
    const GlbPlacement* found = nullptr;
    for (; it != index.byFirstCorner.end() && it->first == key; ++it) {
      const GlbPlacement& c = placements[it->second];
      if (!probeAt(mesh, v, c, primitives)) continue;
      if (found && !samePlacement(*found, c)) return false;
      if (!found) order.push_back(it->second);
      found = &c;
    }
    if (!found) return false;
    bases.push_back(v);
    v += probeSize(primitives[found->primitive]);
  }
  if (mesh.mNumFaces != order.size()) return false;
  for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
    const aiFace& face = mesh.mFaces[f];
    if (face.mNumIndices != 3 || !face.mIndices) return false;
    for (int k = 0; k < 3; ++k) {
      const int64_t at = int64_t{face.mIndices[k]} - bases[f];
      if (at < 0 || at > 2) return false;
      if (!permKnown) perm[k] = static_cast<int>(at);
      if (perm[k] != at) return false;
    }
    if (perm[0] == perm[1] || perm[1] == perm[2] || perm[0] == perm[2]) return false;
    permKnown = true;
  }
  return true;
}

// Which primitive's probe the mesh is, as the stand-in gives it, read and not placed; false
// when it is none.
bool unplacedProbe(const aiMesh* mesh, const std::vector<GlbPrimitive>& primitives,
                   size_t& primitive) {
  if (!standInMesh(mesh) || mesh->mNumFaces != 1) return false;
  const float x = mesh->mVertices[0].x;
  if (!(x >= 0.0f) || x >= static_cast<float>(primitives.size()) || x != std::floor(x))
    return false;
  primitive = static_cast<size_t>(x);
  if (mesh->mNumVertices != probeSize(primitives[primitive])) return false;
  for (unsigned k = 0; k < mesh->mNumVertices; ++k)
    if (!sameBits(mesh->mVertices[k], probePosition(primitive, k)) ||
        !sameBits(mesh->mNormals[k], kProbeNormal))
      return false;
  return true;
}

// Adds the placements under `node`, whose parent's transform from the root is `above`, as
// assimp's step works out each node's (the parent's times the node's own).
bool placeNodes(const aiNode& node, const aiMatrix4x4* above,
                const std::vector<size_t>& primitiveOf, int depth, std::vector<GlbPlacement>& out) {
  if (depth > kMostJsonDepth * 4) return false;
  const aiMatrix4x4 transform = above ? *above * node.mTransformation : node.mTransformation;
  for (unsigned k = 0; k < node.mNumMeshes; ++k) {
    if (node.mMeshes[k] >= primitiveOf.size()) return false;
    GlbPlacement p;
    p.primitive = primitiveOf[node.mMeshes[k]];
    p.transform = transform;
    p.moved = !transform.IsIdentity();
    aiMatrix4x4 inverseTransposed = transform;
    inverseTransposed.Inverse().Transpose();
    p.normalTurn = aiMatrix3x3(inverseTransposed);
    out.push_back(p);
  }
  for (unsigned c = 0; c < node.mNumChildren; ++c)
    if (!node.mChildren[c] ||
        !placeNodes(*node.mChildren[c], &transform, primitiveOf, depth + 1, out))
      return false;
  return true;
}

bool aligned(const uint8_t* p) {
  return reinterpret_cast<uintptr_t>(p) % alignof(aiVector3D) == 0;
}

}  // namespace

aiVector3D GlbPlacement::position(const aiVector3D& p) const {
  return moved ? transform * p : p;
}

aiVector3D GlbPlacement::normal(const aiVector3D& n) const {
  return moved ? (normalTurn * n).Normalize() : n;
}

std::string notePlacements(const aiScene& raw, const GlbGeometry& geometry,
                           std::vector<GlbPlacement>& out) {
  out.clear();
  // assimp's glTF reader makes a mesh of each primitive it comes to from the scene's nodes.
  if (!raw.mRootNode) return "a stand-in scene without nodes";
  std::vector<size_t> primitiveOf(raw.mNumMeshes);
  for (unsigned i = 0; i < raw.mNumMeshes; ++i)
    if (!unplacedProbe(raw.mMeshes[i], geometry.primitives, primitiveOf[i]))
      return "a stand-in mesh that is no primitive's probe";
  if (!placeNodes(*raw.mRootNode, nullptr, primitiveOf, 0, out))
    return "a node tree the reader does not follow";
  // Without the step that applies node transforms (which assimp leaves out for a mesh that is
  // where it is) nothing is moved.
  if (!(importStepsFor(raw) & aiProcess_PreTransformVertices))
    for (GlbPlacement& p : out)
      if (p.moved) return "a moved mesh the steps leave where it is";
  return {};
}

std::string GlbSceneArrays::fill(aiScene& scene, const GlbGeometry& geometry,
                                 const std::vector<GlbPlacement>& placements, int parts) {
  std::vector<MeshArrays*> meshes;
  const auto fail = [&](const char* why) {
    for (MeshArrays* m : meshes) delete m;
    return std::string(why);
  };
  const std::vector<GlbPrimitive>& prims = geometry.primitives;
  int perm[3] = {0, 1, 2};
  bool permKnown = false;
  // Pieces the parts share out: every primitive in every mesh, by vertex and by triangle.
  std::vector<int64_t> vertexPieces = {0}, facePieces = {0};
  std::vector<std::pair<size_t, size_t>> pieces;  // mesh, its k-th primitive
  const PlacementIndex index(placements);
  for (unsigned i = 0; i < scene.mNumMeshes; ++i) {
    aiMesh* mesh = scene.mMeshes[i];
    meshes.push_back(new MeshArrays);
    MeshArrays& m = *meshes.back();
    std::vector<unsigned> bases;
    if (!standInMesh(mesh) ||
        !readProbes(*mesh, prims, placements, index, perm, permKnown, m.placed, bases))
      return fail("the stand-in mesh is not as expected");
    m.withUvs = mesh->mTextureCoords[0] != nullptr;
    m.vertexStarts = {0};
    m.faceStarts = {0};
    for (size_t k = 0; k < m.placed.size(); ++k) {
      const GlbPrimitive& p = prims[placements[m.placed[k]].primitive];
      m.vertexStarts.push_back(m.vertexStarts.back() + p.vertices);
      m.faceStarts.push_back(m.faceStarts.back() + p.triangles);
      pieces.emplace_back(i, k);
      vertexPieces.push_back(vertexPieces.back() + p.vertices);
      facePieces.push_back(facePieces.back() + p.triangles);
    }
    if (m.vertexStarts.back() > static_cast<int64_t>(kMostVertices) ||
        m.faceStarts.back() > static_cast<int64_t>(kMostVertices / 3))
      return fail("too large a mesh");
    const auto vertices = static_cast<size_t>(m.vertexStarts.back());
    const auto faces = static_cast<size_t>(m.faceStarts.back());
    const GlbPlacement& only = placements[m.placed[0]];
    const GlbPrimitive& first = prims[only.primitive];
    const bool own =
        m.placed.size() == 1 && !only.moved && aligned(first.positions) && aligned(first.normals);
    if (!own) {
      m.newVertices = ZeroedArray<aiVector3D>::allocate(vertices);
      m.newNormals = ZeroedArray<aiVector3D>::allocate(vertices);
      if (m.newVertices.empty() || m.newNormals.empty()) return fail("out of memory");
    }
    if (m.withUvs) {
      m.newUvs = ZeroedArray<aiVector3D>::allocate(vertices);
      if (m.newUvs.empty()) return fail("out of memory");
    }
    m.indices = ZeroedArray<unsigned>::allocate(3 * faces);
    m.faceBytes = ZeroedArray<aiFace>::allocate(faces);
    if (m.indices.empty() || m.faceBytes.empty()) return fail("out of memory");
  }
  if (meshes.empty()) return fail("no meshes in the stand-in scene");
  const int64_t vertexTotal = vertexPieces.back(), faceTotal = facePieces.back();
  platform::runParts(parts, [&](int part) {
    forEachPiece(vertexPieces, partBegin(vertexTotal, parts, part),
                 partBegin(vertexTotal, parts, part + 1),
                 [&](size_t piece, int64_t from, int64_t to) {
                   MeshArrays& m = *meshes[pieces[piece].first];
                   const size_t k = pieces[piece].second;
                   const GlbPlacement& placement = placements[m.placed[k]];
                   const GlbPrimitive& p = prims[placement.primitive];
                   const int64_t base = m.vertexStarts[k];
                   if (placement.moved) {
                     for (int64_t v = from; v < to; ++v) {
                       aiVector3D position, normal;
                       std::memcpy(&position, p.positions + 12 * v, sizeof position);
                       std::memcpy(&normal, p.normals + 12 * v, sizeof normal);
                       m.newVertices[base + v] = placement.position(position);
                       m.newNormals[base + v] = placement.normal(normal);
                     }
                   } else if (!m.newVertices.empty()) {
                     std::memcpy(&m.newVertices[base + from], p.positions + 12 * from,
                                 static_cast<size_t>(12 * (to - from)));
                     std::memcpy(&m.newNormals[base + from], p.normals + 12 * from,
                                 static_cast<size_t>(12 * (to - from)));
                   }
                   if (!m.withUvs) return;
                   for (int64_t v = from; v < to; ++v) {
                     float uv[2];
                     std::memcpy(uv, p.uvs + 8 * v, sizeof uv);
                     m.newUvs[base + v] = aiVector3D(uv[0], 1 - uv[1], 0.0f);
                   }
                 });
    forEachPiece(facePieces, partBegin(faceTotal, parts, part),
                 partBegin(faceTotal, parts, part + 1),
                 [&](size_t piece, int64_t from, int64_t to) {
                   MeshArrays& m = *meshes[pieces[piece].first];
                   const size_t k = pieces[piece].second;
                   const GlbPrimitive& p = prims[placements[m.placed[k]].primitive];
                   const auto base = static_cast<unsigned>(m.vertexStarts[k]);
                   unsigned* idx = m.indices.data();
                   for (int64_t f = from; f < to; ++f) {
                     const int64_t o = m.faceStarts[k] + f;
                     for (int j = 0; j < 3; ++j)
                       idx[3 * o + j] = base + indexAt(p.indices, p.indexBytes, 3 * f + perm[j]);
                     aiFace* face = new (&m.faceBytes[o]) aiFace;
                     face->mNumIndices = 3;
                     face->mIndices = idx + 3 * o;
                   }
                 });
  });
  for (size_t i = 0; i < meshes.size(); ++i) {
    MeshArrays& m = *meshes[i];
    aiMesh* mesh = scene.mMeshes[i];
    m.kept.keep(mesh);
    const GlbPrimitive& first = prims[placements[m.placed[0]].primitive];
    // The file's bytes are not written through the scene: it is only read from here on.
    mesh->mVertices = m.newVertices.empty()
                          ? reinterpret_cast<aiVector3D*>(const_cast<uint8_t*>(first.positions))
                          : m.newVertices.data();
    mesh->mNormals = m.newNormals.empty()
                         ? reinterpret_cast<aiVector3D*>(const_cast<uint8_t*>(first.normals))
                         : m.newNormals.data();
    mesh->mTextureCoords[0] = m.withUvs ? m.newUvs.data() : nullptr;
    mesh->mFaces = m.faceBytes.data();
    mesh->mNumVertices = static_cast<unsigned>(m.vertexStarts.back());
    mesh->mNumFaces = static_cast<unsigned>(m.faceStarts.back());
  }
  meshes_ = std::move(meshes);
  return {};
}
