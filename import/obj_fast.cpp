#include "import/obj_fast.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "import/kept_arrays.h"
#include "import/parallel_parts.h"
#include "platform/cores.h"

namespace {

// The longest number the reader takes: assimp copies a word into a buffer of its own, and a
// number this short reads the same there.
constexpr size_t kLongestNumber = 64;
// The most digits before the point: more would overflow assimp's 64-bit integer reading.
constexpr size_t kMostWholeDigits = 18;
// The most digits of an exponent: a larger one gives no finite float anyway.
constexpr size_t kMostExponentDigits = 4;
// The most digits of a face index: below INT_MAX, which assimp's atoi reading holds.
constexpr size_t kMostIndexDigits = 9;
// Runs of faces are told apart by their stand-in vertex's x, exact in a float below this.
constexpr int64_t kMostRuns = int64_t{1} << 24;

// The stand-in file's values, each of which assimp must hand back untouched.
constexpr float kProbeY = -0.0f;
const aiVector3D kProbeNormal(0.0f, 0.0f, 2.0f);
const aiVector3D kProbeUv(0.5f, 0.25f, 0.0f);

enum class LineKind { kBlank, kComment, kPosition, kUv, kNormal, kFace, kStatement, kOther };

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// What a line is, from its first word; [b, e) holds no line end.
LineKind classify(const char* b, const char* e) {
  if (b == e) return LineKind::kBlank;
  if (*b == '#') return LineKind::kComment;
  if (isBlank(*b)) {
    // A line assimp skips for starting with a blank is taken only when it is all blanks.
    while (b != e && isBlank(*b)) ++b;
    return b == e ? LineKind::kBlank : LineKind::kOther;
  }
  const char* w = b;
  while (w != e && !isBlank(*w)) ++w;
  const std::string_view word(b, static_cast<size_t>(w - b));
  if (word == "v") return LineKind::kPosition;
  if (word == "vt") return LineKind::kUv;
  if (word == "vn") return LineKind::kNormal;
  if (word == "f") return LineKind::kFace;
  if (word == "o" || word == "g" || word == "s" || word == "usemtl" || word == "mtllib")
    return LineKind::kStatement;
  return LineKind::kOther;
}

// The lines of [b, e): visit(lineBegin, lineEnd) without the line end; false as soon as a
// visit is, or a line holds a byte the reader does not take (a control character, a carriage
// return but before the line feed, a backslash that would join the next line on).
// `checked`: the bytes are known to pass, from an earlier pass over them.
template <bool checked = false, class Visit>
bool forEachLine(const char* b, const char* e, Visit visit) {
  while (b < e) {
    const char* nl = static_cast<const char*>(std::memchr(b, '\n', static_cast<size_t>(e - b)));
    const char* end = nl ? nl : e;
    const char* last = end;
    if (last > b && last[-1] == '\r') --last;
    if (!checked) {
      for (const char* p = b; p < last; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 && *p != '\t') return false;
      const char* tail = last;
      while (tail > b && isBlank(tail[-1])) --tail;
      if (tail > b && tail[-1] == '\\') return false;
    }
    if (!visit(b, last)) return false;
    b = nl ? nl + 1 : e;
  }
  return true;
}

// Where part `part` of `parts` of [data, data + size) starts: just after a line end.
size_t partStart(const char* data, size_t size, int parts, int part) {
  if (part == 0) return 0;
  if (part == parts) return size;
  size_t at = static_cast<size_t>(partBegin(static_cast<int64_t>(size), parts, part));
  const void* nl = std::memchr(data + at, '\n', size - at);
  return nl ? static_cast<size_t>(static_cast<const char*>(nl) - data) + 1 : size;
}

struct Counts {
  int64_t positions = 0, uvs = 0, normals = 0, faces = 0;
  unsigned uvDimension = 0;
};

// A statement that is not geometry, before face `face` of its part.
struct Statement {
  int64_t face;
  const char* b;
  const char* e;
};

struct Part {
  const char* b = nullptr;
  const char* e = nullptr;
  Counts count;  // what its lines hold
  Counts base;   // what the parts before it hold
  std::vector<Statement> statements;
  bool faceUvs = false, faceNormalsOnly = false;  // the forms of face it holds
  bool severalIndices = false;                    // a corner of different indices
  bool ok = true;
};

bool countLines(Part& part) {
  return forEachLine(part.b, part.e, [&](const char* b, const char* e) {
    switch (classify(b, e)) {
      case LineKind::kPosition: ++part.count.positions; return true;
      case LineKind::kUv: ++part.count.uvs; return true;
      case LineKind::kNormal: ++part.count.normals; return true;
      case LineKind::kFace: ++part.count.faces; return true;
      case LineKind::kOther: return false;
      default: return true;
    }
  });
}

// A word of [p, e) after blanks; false at the line's end.
bool nextWord(const char*& p, const char* e, std::string_view& word) {
  while (p != e && isBlank(*p)) ++p;
  if (p == e) return false;
  const char* b = p;
  while (p != e && !isBlank(*p)) ++p;
  word = std::string_view(b, static_cast<size_t>(p - b));
  return true;
}

// Powers of ten below 1, as assimp scales the digits after a point by them.
constexpr double kTenths[] = {1e0,  1e-1, 1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                              1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15};
// assimp reads this many digits after the point and skips the rest.
constexpr size_t kFractionDigits = 15;

// A number as assimp reads one, where assimp's reading cannot go another way: a sign, digits, a
// point and digits, an exponent; it must start as assimp's count of components wants (a digit
// or a sign). False for anything else, and for a value that is not finite. The value is made
// as assimp's fast_atof makes it, step by step in the same arithmetic (whole digits into a
// float, the fraction through a double, the exponent as a float power of ten), so that both
// give the same bits.
bool readNumber(std::string_view w, float& value) {
  const size_t n = w.size();
  if (n == 0 || n > kLongestNumber) return false;
  size_t i = 0;
  const bool minus = w[0] == '-';
  if (minus || w[0] == '+') ++i;
  else if (!isDigit(w[0])) return false;
  const size_t wholeStart = i;
  uint64_t whole = 0;
  for (; i < n && isDigit(w[i]); ++i) whole = whole * 10 + static_cast<uint64_t>(w[i] - '0');
  const size_t wholeDigits = i - wholeStart;
  if (wholeDigits > kMostWholeDigits) return false;
  float f = static_cast<float>(whole);
  size_t fractionDigits = 0;
  if (i < n && w[i] == '.') {
    ++i;
    uint64_t digits = 0;
    size_t kept = 0;
    for (; i < n && isDigit(w[i]); ++i, ++fractionDigits)
      if (kept < kFractionDigits) {
        digits = digits * 10 + static_cast<uint64_t>(w[i] - '0');
        ++kept;
      }
    if (kept > 0) {
      double part = static_cast<double>(digits);
      part *= kTenths[kept];
      f += static_cast<float>(part);
    }
  }
  if (wholeDigits == 0 && fractionDigits == 0) return false;
  if (i < n && (w[i] == 'e' || w[i] == 'E')) {
    ++i;
    const bool negative = i < n && w[i] == '-';
    if (i < n && (negative || w[i] == '+')) ++i;
    const size_t powerStart = i;
    uint64_t power = 0;
    for (; i < n && isDigit(w[i]); ++i) power = power * 10 + static_cast<uint64_t>(w[i] - '0');
    if (i == powerStart || i - powerStart > kMostExponentDigits) return false;
    float exponent = static_cast<float>(power);
    if (negative) exponent = -exponent;
    f *= std::pow(10.0f, exponent);
  }
  if (i != n) return false;
  value = minus ? -f : f;
  return std::isfinite(value);
}

// Exactly `count` numbers to the line's end (`least` of them at least, when less).
bool readNumbers(const char* p, const char* e, size_t least, size_t most, float* values,
                 size_t& count) {
  std::string_view word;
  nextWord(p, e, word);  // the statement's word
  count = 0;
  while (nextWord(p, e, word)) {
    if (count == most || !readNumber(word, values[count])) return false;
    ++count;
  }
  return count >= least;
}

// A face index as assimp's atoi reading and its stepping over the digits take it: a sign only
// for minus, no leading zero, no zero. Moves `p` past it.
bool readIndex(const char*& p, const char* e, int64_t& value) {
  const bool minus = p != e && *p == '-';
  if (minus) ++p;
  if (p == e || *p < '1' || *p > '9') return false;
  int64_t v = 0;
  size_t digits = 0;
  while (p != e && isDigit(*p)) {
    if (++digits > kMostIndexDigits) return false;
    v = v * 10 + (*p++ - '0');
  }
  value = minus ? -v : v;
  return true;
}

// The index as assimp resolves it, relative ones against the `sofar` items before the face;
// false when it names none of the file's `total`.
bool resolve(int64_t index, int64_t sofar, int64_t total, uint32_t& out) {
  const int64_t at = index > 0 ? index - 1 : sofar + index;
  if (at < 0 || at >= total) return false;
  out = static_cast<uint32_t>(at);
  return true;
}

struct Totals {
  Counts all;
  ObjText* out;
};

// One corner "v/vt/vn" or "v//vn", the word a whole.
bool readCorner(std::string_view word, const Counts& sofar, const Totals& totals, bool& withUv,
                ObjCorner& corner) {
  const char* p = word.data();
  const char* e = p + word.size();
  int64_t v = 0, t = 0, n = 0;
  if (!readIndex(p, e, v) || p == e || *p++ != '/') return false;
  withUv = p != e && *p != '/';
  if (withUv && !readIndex(p, e, t)) return false;
  if (p == e || *p++ != '/' || !readIndex(p, e, n) || p != e) return false;
  // Before any texture coordinate assimp would take a face's second index for a normal.
  if (withUv && sofar.uvs == 0) return false;
  if (sofar.normals == 0) return false;
  return resolve(v, sofar.positions, totals.all.positions, corner.position) &&
         (!withUv || resolve(t, sofar.uvs, totals.all.uvs, corner.uv)) &&
         resolve(n, sofar.normals, totals.all.normals, corner.normal);
}

bool readFace(const char* p, const char* e, Part& part, const Counts& sofar, const Totals& totals,
              ObjCorner* corners) {
  std::string_view word;
  nextWord(p, e, word);
  for (int k = 0; k < 3; ++k) {
    bool withUv = false;
    if (!nextWord(p, e, word) || !readCorner(word, sofar, totals, withUv, corners[k]))
      return false;
    (withUv ? part.faceUvs : part.faceNormalsOnly) = true;
    part.severalIndices |= corners[k].normal != corners[k].position ||
                           (withUv && corners[k].uv != corners[k].position);
  }
  return !nextWord(p, e, word);
}

// Reads the part's lines into their places in `totals.out`.
bool readLines(Part& part, const Totals& totals) {
  Counts sofar = part.base;
  ObjText& out = *totals.out;
  return forEachLine<true>(part.b, part.e, [&](const char* b, const char* e) {
    float values[3];
    size_t count = 0;
    switch (classify(b, e)) {
      case LineKind::kPosition:
        if (!readNumbers(b, e, 3, 3, values, count)) return false;
        out.positions[sofar.positions++] = aiVector3D(values[0], values[1], values[2]);
        return true;
      case LineKind::kUv:
        if (!readNumbers(b, e, 2, 3, values, count)) return false;
        out.uvs[sofar.uvs++] = aiVector3D(values[0], values[1], count == 3 ? values[2] : 0.0f);
        part.count.uvDimension = std::max(part.count.uvDimension, static_cast<unsigned>(count));
        return true;
      case LineKind::kNormal:
        if (!readNumbers(b, e, 3, 3, values, count)) return false;
        out.normals[sofar.normals++] = aiVector3D(values[0], values[1], values[2]);
        return true;
      case LineKind::kFace:
        if (!readFace(b, e, part, sofar, totals, &out.corners[3 * sofar.faces])) return false;
        ++sofar.faces;
        return true;
      case LineKind::kStatement:
        part.statements.push_back({sofar.faces - part.base.faces, b, e});
        return true;
      case LineKind::kOther: return false;
      default: return true;
    }
  });
}

void add(Counts& to, const Counts& c) {
  to.positions += c.positions;
  to.uvs += c.uvs;
  to.normals += c.normals;
  to.faces += c.faces;
  to.uvDimension = std::max(to.uvDimension, c.uvDimension);
}

// Whether a corner of run `run` has a third texture coordinate other than 0.
bool deepUvs(const ObjText& text, int64_t run) {
  for (int64_t c = 3 * text.runStarts[run]; c < 3 * text.runStarts[run + 1]; ++c)
    if (text.uvs[text.corners[c].uv].z != 0.0f) return true;
  return false;
}

// The stand-in file: a vertex for each run, one texture coordinate and one normal, then the
// statements with a face for each run where its faces were.
void writeSkeleton(const std::vector<Part>& parts, ObjText& out) {
  std::string& s = out.skeleton;
  const int64_t runs = static_cast<int64_t>(out.runStarts.size()) - 1;
  for (int64_t r = 0; r < runs; ++r) s += "v " + std::to_string(r) + " -0 0\n";
  // assimp makes 3D texture coordinates 2D, with a warning, for a mesh whose third ones are
  // all 0: a run with others takes the second texture coordinate, whose third is not.
  if (!out.uvs.empty()) s += out.uvDimension == 3 ? "vt 0.5 0.25 0\nvt 0.5 0.25 1\n" : "vt 0.5 0.25\n";
  s += "vn 0 0 2\n";
  int64_t run = 0;
  const auto facesBefore = [&](int64_t face) {
    for (; run < runs && out.runStarts[run] < face; ++run) {
      const std::string r = std::to_string(run + 1);
      const char* uv = out.uvDimension == 3 && deepUvs(out, run) ? "/2/1" : "/1/1";
      const std::string corner = out.faceUvs ? r + uv : r + "//1";
      s += "f " + corner + " " + corner + " " + corner + "\n";
    }
  };
  for (const Part& part : parts)
    for (const Statement& st : part.statements) {
      facesBefore(part.base.faces + st.face);
      s.append(st.b, st.e);
      s += '\n';
    }
  facesBefore(out.faces());
}

// The runs: faces between statements, none empty.
void findRuns(const std::vector<Part>& parts, ObjText& out) {
  out.runStarts.clear();
  int64_t start = 0;
  for (const Part& part : parts)
    for (const Statement& st : part.statements) {
      const int64_t face = part.base.faces + st.face;
      if (face > start) {
        out.runStarts.push_back(start);
        start = face;
      }
    }
  if (out.faces() > start) out.runStarts.push_back(start);
  out.runStarts.push_back(out.faces());
}

template <class T>
bool sized(ZeroedArray<T>& array, int64_t count) {
  array = ZeroedArray<T>::allocate(static_cast<size_t>(count));
  return count == 0 || !array.empty();
}

}  // namespace

std::string parseObjText(const char* data, size_t size, int parts, ObjText& out) {
  out = ObjText{};
  parts = std::max(parts, 1);
  std::vector<Part> split(static_cast<size_t>(parts));
  for (int k = 0; k < parts; ++k) {
    split[k].b = data + partStart(data, size, parts, k);
    split[k].e = data + partStart(data, size, parts, k + 1);
  }
  platform::runParts(parts, [&](int k) { split[k].ok = countLines(split[k]); });
  Totals totals{{}, &out};
  for (Part& part : split) {
    if (!part.ok) return "a line the fast reader does not take";
    part.base = totals.all;
    add(totals.all, part.count);
  }
  if (totals.all.faces == 0) return "no faces";
  if (totals.all.positions > UINT32_MAX || totals.all.uvs > UINT32_MAX ||
      totals.all.normals > UINT32_MAX || totals.all.faces > UINT32_MAX / 3)
    return "too many items";
  if (!sized(out.positions, totals.all.positions) || !sized(out.uvs, totals.all.uvs) ||
      !sized(out.normals, totals.all.normals) || !sized(out.corners, 3 * totals.all.faces))
    return "out of memory";
  platform::runParts(parts, [&](int k) {
    try {
      split[k].ok = readLines(split[k], totals);
    } catch (const std::bad_alloc&) {
      split[k].ok = false;
    }
  });
  bool faceUvs = false, faceNormalsOnly = false, severalIndices = false;
  for (const Part& part : split) {
    if (!part.ok) return "a line the fast reader does not take";
    faceUvs |= part.faceUvs;
    faceNormalsOnly |= part.faceNormalsOnly;
    severalIndices |= part.severalIndices;
    out.uvDimension = std::max(out.uvDimension, part.count.uvDimension);
  }
  if (faceUvs && faceNormalsOnly) return "faces of two forms";
  out.faceUvs = faceUvs;
  out.oneIndex = !severalIndices;
  try {
    findRuns(split, out);
    if (static_cast<int64_t>(out.runStarts.size()) - 1 >= kMostRuns) return "too many runs";
    writeSkeleton(split, out);
  } catch (const std::bad_alloc&) {
    return "out of memory";
  }
  return {};
}

// One mesh's arrays as the scene had them, and the ones put in their place.
struct ObjSceneArrays::MeshArrays {
  KeptMeshArrays kept;  // the scene's own
  // What is put in: zeroed by calloc, freed with free. The faces are built in `faceBytes`
  // and never destroyed: their indices point into `indices`.
  void *newVertices = nullptr, *newNormals = nullptr, *newUvs = nullptr, *indices = nullptr;
  void* faceBytes = nullptr;
  int perm[3] = {0, 1, 2};             // a face's indices, less its first vertex
  std::vector<int64_t> runs;           // the runs it holds, in order
  std::vector<int64_t> faceStarts;     // of each run within the mesh, and the end

  ~MeshArrays() {
    std::free(newVertices);
    std::free(newNormals);
    std::free(newUvs);
    std::free(indices);
    std::free(faceBytes);
  }
};

ObjSceneArrays::~ObjSceneArrays() {
  for (MeshArrays* m : meshes_) {
    m->kept.giveBack();
    delete m;
  }
}

namespace {

bool sameVector(const aiVector3D& a, const aiVector3D& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Which run the stand-in face `f` of `mesh` is, checking that assimp kept every value and laid
// the face out as `perm` (found from the mesh's first face); -1 when it did not.
int64_t runOfFace(const aiMesh& mesh, unsigned f, bool uvs, int64_t runs, int* perm) {
  const aiFace& face = mesh.mFaces[f];
  if (face.mNumIndices != 3 || !face.mIndices) return -1;
  const int64_t first = 3 * int64_t{f};
  for (int k = 0; k < 3; ++k) {
    const int64_t at = face.mIndices[k] - first;
    if (at < 0 || at > 2) return -1;
    if (f == 0) perm[k] = static_cast<int>(at);
    if (perm[k] != at) return -1;
  }
  if (perm[0] == perm[1] || perm[1] == perm[2] || perm[0] == perm[2]) return -1;
  const float x = mesh.mVertices[first].x;
  for (int k = 0; k < 3; ++k) {
    const aiVector3D& p = mesh.mVertices[first + k];
    if (p.x != x || p.y != kProbeY || !std::signbit(p.y) || p.z != 0.0f) return -1;
    if (!sameVector(mesh.mNormals[first + k], kProbeNormal)) return -1;
    if (uvs && (mesh.mTextureCoords[0][first + k].x != kProbeUv.x ||
                mesh.mTextureCoords[0][first + k].y != kProbeUv.y))
      return -1;
  }
  if (!(x >= 0.0f) || x >= static_cast<float>(runs) || x != std::floor(x)) return -1;
  return static_cast<int64_t>(x);
}

// The mesh is one the stand-in file gives: triangles with normals, texture coordinates as the
// faces have them, no colours.
bool standInMesh(const aiMesh* mesh, bool uvs) {
  if (!mesh || !mesh->mVertices || !mesh->mNormals || !mesh->mFaces) return false;
  if (mesh->mPrimitiveTypes != aiPrimitiveType_TRIANGLE) return false;
  if (int64_t{mesh->mNumVertices} != 3 * int64_t{mesh->mNumFaces}) return false;
  if ((mesh->mTextureCoords[0] != nullptr) != uvs || mesh->mTangents || mesh->mBitangents ||
      mesh->mNumBones > 0 || mesh->mNumAnimMeshes > 0)
    return false;
  for (unsigned c = 0; c < AI_MAX_NUMBER_OF_COLOR_SETS; ++c)
    if (mesh->mColors[c]) return false;
  for (unsigned t = 1; t < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++t)
    if (mesh->mTextureCoords[t]) return false;
  return true;
}

}  // namespace

std::string ObjSceneArrays::fill(aiScene& scene, ObjText& text, int parts) {
  const int64_t runs = static_cast<int64_t>(text.runStarts.size()) - 1;
  std::vector<bool> seen(static_cast<size_t>(runs), false);
  std::vector<MeshArrays*> meshes;
  const auto fail = [&](const char* why) {
    for (MeshArrays* m : meshes) delete m;
    return std::string(why);
  };
  for (unsigned i = 0; i < scene.mNumMeshes; ++i) {
    aiMesh* mesh = scene.mMeshes[i];
    meshes.push_back(new MeshArrays);
    MeshArrays& m = *meshes.back();
    if (!standInMesh(mesh, text.faceUvs)) return fail("the stand-in mesh is not as expected");
    m.faceStarts.push_back(0);
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const int64_t r = runOfFace(*mesh, f, text.faceUvs, runs, m.perm);
      if (r < 0 || seen[r]) return fail("the stand-in face is not as expected");
      seen[r] = true;
      m.runs.push_back(r);
      m.faceStarts.push_back(m.faceStarts.back() + text.runStarts[r + 1] - text.runStarts[r]);
    }
    if (m.faceStarts.back() > UINT32_MAX / 3) return fail("too large a mesh");
  }
  if (std::find(seen.begin(), seen.end(), false) != seen.end())
    return fail("a run of faces is missing from the stand-in scene");
  // Each mesh places every vertex it holds: shared arrays are worth it while all the meshes
  // together place no more vertices than their corners.
  const size_t sharedCount = std::min({text.positions.size(), text.normals.size(),
                                       text.faceUvs ? text.uvs.size() : SIZE_MAX});
  const bool shared = text.oneIndex && sharedCount <= UINT32_MAX &&
                      meshes.size() * sharedCount <= text.corners.size();
  // Every run once, in the order the meshes hold them: the pieces the parts share out.
  std::vector<int64_t> pieceStarts = {0};
  std::vector<std::pair<size_t, size_t>> pieces;  // mesh, its k-th run
  for (size_t i = 0; i < meshes.size(); ++i) {
    MeshArrays& m = *meshes[i];
    const size_t n = static_cast<size_t>(m.faceStarts.back());
    if (!shared) {
      m.newVertices = std::calloc(3 * n, sizeof(aiVector3D));
      m.newNormals = std::calloc(3 * n, sizeof(aiVector3D));
      m.newUvs = text.faceUvs ? std::calloc(3 * n, sizeof(aiVector3D)) : nullptr;
    }
    m.indices = std::calloc(3 * n, sizeof(unsigned));
    m.faceBytes = std::malloc(n * sizeof(aiFace));
    if (n > 0 && ((!shared && (!m.newVertices || !m.newNormals || (text.faceUvs && !m.newUvs))) ||
                  !m.indices || !m.faceBytes))
      return fail("out of memory");
    for (size_t k = 0; k < m.runs.size(); ++k) {
      pieces.emplace_back(i, k);
      pieceStarts.push_back(pieceStarts.back() + m.faceStarts[k + 1] - m.faceStarts[k]);
    }
  }
  platform::runParts(parts, [&](int part) {
    const int64_t total = pieceStarts.back();
    forEachPiece(pieceStarts, partBegin(total, parts, part), partBegin(total, parts, part + 1),
                 [&](size_t piece, int64_t first, int64_t last) {
                   const MeshArrays& m = *meshes[pieces[piece].first];
                   const size_t k = pieces[piece].second;
                   auto* p = static_cast<aiVector3D*>(m.newVertices);
                   auto* n = static_cast<aiVector3D*>(m.newNormals);
                   auto* t = static_cast<aiVector3D*>(m.newUvs);
                   auto* idx = static_cast<unsigned*>(m.indices);
                   auto* faces = static_cast<aiFace*>(m.faceBytes);
                   const int64_t source = text.runStarts[m.runs[k]];
                   for (int64_t f = first; f < last; ++f) {
                     const int64_t o = m.faceStarts[k] + f;
                     const ObjCorner* c = &text.corners[3 * (source + f)];
                     for (int j = 0; j < 3; ++j) {
                       const int64_t v = 3 * o + j;
                       if (shared) {
                         idx[v] = c[m.perm[j]].position;
                         continue;
                       }
                       p[v] = text.positions[c[j].position];
                       n[v] = text.normals[c[j].normal];
                       if (t) t[v] = text.uvs[c[j].uv];
                       idx[v] = static_cast<unsigned>(3 * o + m.perm[j]);
                     }
                     aiFace* face = new (&faces[o]) aiFace;
                     face->mNumIndices = 3;
                     face->mIndices = idx + 3 * o;
                   }
                 });
  });
  for (size_t i = 0; i < meshes.size(); ++i) {
    MeshArrays& m = *meshes[i];
    aiMesh* mesh = scene.mMeshes[i];
    m.kept.keep(mesh);
    mesh->mFaces = static_cast<aiFace*>(m.faceBytes);
    mesh->mNumFaces = static_cast<unsigned>(m.faceStarts.back());
    if (shared) {
      mesh->mVertices = text.positions.data();
      mesh->mNormals = text.normals.data();
      mesh->mTextureCoords[0] = text.faceUvs ? text.uvs.data() : nullptr;
      mesh->mNumVertices = static_cast<unsigned>(sharedCount);
      continue;
    }
    mesh->mVertices = static_cast<aiVector3D*>(m.newVertices);
    mesh->mNormals = static_cast<aiVector3D*>(m.newNormals);
    mesh->mTextureCoords[0] = static_cast<aiVector3D*>(m.newUvs);
    mesh->mNumVertices = static_cast<unsigned>(3 * m.faceStarts.back());
  }
  if (shared) {
    positions_ = std::exchange(text.positions, {});
    normals_ = std::exchange(text.normals, {});
    uvs_ = std::exchange(text.uvs, {});
  }
  meshes_ = std::move(meshes);
  return {};
}
