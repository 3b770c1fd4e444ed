#include "import/model_import.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <optional>
#include <assimp/ProgressHandler.hpp>
#include <span>
#include <type_traits>
#include <utility>

#include "import/assimp_read.h"
#include "import/assimp_traps.h"
#include "import/gltf_fast.h"
#include "import/image_decode.h"
#include "import/material_images.h"
#include "import/obj_fast.h"
#include "import/parallel_parts.h"
#include "import/scene_fill.h"
#include "platform/files.h"
#include "platform/cores.h"
#include "platform/memory.h"
#include "scene/image_fit.h"
#include "scene/texture_loader.h"

namespace {

// assimp's importer, freed with its scene unless the options leave both to the process's end.
struct ReaderRelease {
  bool release = true;
  void operator()(Assimp::Importer* reader) const {
    if (release) delete reader;
  }
};
using Reader = std::unique_ptr<Assimp::Importer, ReaderRelease>;

// The share of an import that is assimp's read; the rest is the scene's arrays and images.
constexpr float kReadShare = 0.9f;

// assimp's progress (its read, then its post-processing steps) as a fraction of the import.
class ReadProgress : public Assimp::ProgressHandler {
 public:
  explicit ReadProgress(ImportProgress progress) : progress_(std::move(progress)) {}
  bool Update(float fraction) override {
    if (fraction >= 0.0f) progress_(std::min(fraction, 1.0f) * kReadShare);
    return true;
  }

 private:
  ImportProgress progress_;
};

// `value` kept, unfreed, until the process ends (and takes all its memory back at once).
template <class T>
void leaveToProcessEnd(T&& value) {
  static_cast<void>(new std::decay_t<T>(std::forward<T>(value)));
}

Reader newReader(const ImportOptions& options, const ImportProgress& progress) {
  Reader reader(new Assimp::Importer, ReaderRelease{!options.leaveReaderToExit});
  // The importer owns its progress handler.
  if (progress) reader->SetProgressHandler(new ReadProgress(progress));
  return reader;
}

// `image` made to fit the longest texture side, with a warning when it had to be scaled down
// (or drawn plain grey when even that could not be had).
TextureImage fitTextureSide(TextureImage image, const std::string& model, const std::string& source,
                            std::vector<std::string>& warnings) {
  const std::string sides = std::to_string(image.width) + " x " + std::to_string(image.height);
  if (image.width <= kMaxTextureSide && image.height <= kMaxTextureSide) return image;
  TextureImage fitted = fitImage(image, kMaxTextureSide);
  if (fitted.pixels.empty()) {
    warnings.push_back(model + ": " + source + " is " + sides +
                       " pixels and no memory is left to scale it down; drawn grey");
    return solidTexture(0.8f, 0.8f, 0.8f);
  }
  warnings.push_back(model + ": " + source + " is " + sides + " pixels, scaled down to " +
                     std::to_string(fitted.width) + " x " + std::to_string(fitted.height) +
                     " (the largest texture side is " + std::to_string(kMaxTextureSide) + ")");
  return fitted;
}

// One image per slot in use: that of the slot's first material with one, else its colour.
void makeSlotImages(const aiScene& scene, const Plan& plan, const std::string& model,
                    const std::string& folder, ImportResult& out) {
  std::vector<int> slots = plan.slotOfMaterial;
  std::sort(slots.begin(), slots.end());
  slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
  for (int slot : slots) {
    SlotImage image;
    image.slot = slot;
    for (size_t i = 0; i < plan.materials.size(); ++i) {
      if (plan.slotOfMaterial[i] != slot) continue;
      image.materials.push_back(materialName(scene, plan.materials[i]));
      if (image.materials.size() == 1)
        image.image = fitTextureSide(
            materialTexture(scene, plan.materials[i], model, folder, image.source, out.warnings),
            model, image.source, out.warnings);
    }
    if (image.materials.size() > 1)
      out.warnings.push_back(model + ": slot " + std::to_string(slot) + " holds one texture, " +
                             image.source + ", for " + std::to_string(image.materials.size()) +
                             " materials");
    out.images.push_back(std::move(image));
  }
}

ImportResult convert(const aiScene* scene, const std::string& model, const std::string& folder,
                     ImportOptions options, const SceneAllocator& allocate,
                     const ImportProgress& progress, ImportResult out) {
  if (progress) progress(kReadShare);
  if (options.upFromFile) options.up = upAxisOfFile(*scene);
  const int parts = partsForScene(*scene);
  Plan plan = planScene(*scene, options, out.warnings, parts);
  if (plan.triangles == 0 && plan.points == 0) {
    out.error =
        model + (options.points ? ": neither faces nor points to draw" : ": no faces to import");
    return out;
  }
  if (plan.dropped > 0)
    out.warnings.push_back(model + ": left out " + std::to_string(plan.dropped) +
                           (plan.dropped == 1 ? " face" : " faces") +
                           " with corners missing or at positions that are not numbers");
  const int64_t vertices = 3 * plan.triangles + plan.points;
  const std::string tooLarge = sceneSizeProblem(vertices, platform::physicalMemoryBytes());
  if (!tooLarge.empty()) {
    out.error = model + ": too large for a scene: " + tooLarge;
    return out;
  }
  const auto outOfMemory = [&]() {
    out.geometry = SceneGeometry{};
    out.compact = CompactScene{};
    out.error = model + ": out of memory for " + std::to_string(vertices) + " vertices";
    return std::move(out);
  };
  // Triangles whose every corner has a normal go as distinct vertices where the allocator
  // takes them (as many as a corner can name), placed straight into the compact scene's
  // arrays; the others, and points, a vertex for each corner.
  int64_t distinct = 0;
  for (unsigned m : plan.meshes) distinct += scene->mMeshes[m]->mNumVertices;
  if (allocate.compact && plan.points == 0 && distinct <= UINT32_MAX) {
    CompactScene compact = allocate.compact(distinct, static_cast<int32_t>(vertices));
    if (compact.vertexCount == 0) return outOfMemory();
    PlacedVertices placed;
    placed.positions = std::move(compact.positions);
    placed.normals = std::move(compact.normals);
    if (!placeVertices(*scene, plan, options, parts, placed)) return outOfMemory();
    // Else a corner takes its face's normal: the compact scene's pages go (with `placed` and
    // `compact`) before the file is laid out again for the scene's own arrays.
    if (!anyZeroNormal(placed)) {
      writeCompactScene(*scene, plan, placed, compact, parts);
      out.compact = std::move(compact);
    }
  }
  if (out.compact.vertexCount == 0) {
    out.geometry = allocate(static_cast<int32_t>(vertices));
    if (out.geometry.vertexCount == 0 || !fillGeometry(*scene, plan, options, out.geometry, parts))
      return outOfMemory();
  }
  if (progress) progress((1.0f + kReadShare) / 2);
  makeSlotImages(*scene, plan, model, folder, out);
  out.ok = true;
  return out;
}

// Whether `name` ends in `extension` (".off"), in any case: assimp picks its reader by it.
bool namedAs(const std::string& name, const char* extension) {
  std::string own = platform::fileExtension(name);
  for (char& c : own) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return own == extension;
}

// assimp reads a file named .off as OFF whatever it starts with.
bool namedOff(const std::string& name) {
  return namedAs(name, ".off");
}

// Why the model of `length` bytes named `name`, which starts with `head`, must not reach assimp;
// empty when it may. `whole` gives all of its bytes, for the checks that read them all.
std::string modelTrap(const std::string& name, const uint8_t* head, size_t headBytes,
                      int64_t length, const std::function<std::span<const uint8_t>()>& whole) {
  if (length == 0) return "empty file";
  headBytes = std::min(headBytes, kTrapSniffBytes);
  const std::string claim = headerTrap(head, headBytes, length);
  const bool collada = looksLikeCollada(head, headBytes);
  const bool off = looksLikeOff(head, headBytes) || namedOff(name);
  if (!claim.empty() || (!collada && !off)) return claim;
  // An OFF file may hold "<collada" anywhere: both checks apply then.
  const std::span<const uint8_t> all = whole();
  const std::string inCollada = collada ? colladaTrap(all.data(), all.size()) : std::string();
  return !inCollada.empty() || !off ? inCollada : offTrap(all.data(), all.size());
}

// The same for a file on disk, read as far as the checks need.
std::string fileTrap(const std::string& path, int64_t length) {
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min<int64_t>(length, kTrapSniffBytes)));
  const int64_t head = platform::readBlock(path, bytes.data(), bytes.size());
  if (head < 0) return {};
  return modelTrap(path, bytes.data(), static_cast<size_t>(head), length, [&] {
    bytes.resize(static_cast<size_t>(length));
    const int64_t got = platform::readBlock(path, bytes.data(), bytes.size());
    return std::span<const uint8_t>(bytes.data(), got < 0 ? 0 : static_cast<size_t>(got));
  });
}

// assimp's own warnings, each naming the model.
void nameWarnings(const std::string& model, std::vector<std::string>& warnings) {
  for (std::string& w : warnings) w = model + ": " + w;
}

// A file our own OBJ reader may take: assimp reads one named .obj as OBJ, whatever it holds.
bool namedObj(const std::string& name) {
  return namedAs(name, ".obj");
}

// The bytes of OBJ text a face takes at least ("f 1//1 2//1 3//1"): how many parts its reading
// is split into follows from the file's size as from a count of triangles.
constexpr size_t kLeastFaceBytes = 16;

// How many parts OBJ text of `size` bytes is read in.
int objParts(size_t size) {
  return partsForTriangles(static_cast<int64_t>(size / kLeastFaceBytes));
}

// What our own OBJ reader takes of `size` bytes at `data`; nullopt when it does not take the
// file whole.
std::optional<ObjText> readPlainObj(const uint8_t* data, size_t size) {
  ObjText text;
  if (!parseObjText(reinterpret_cast<const char*>(data), size, objParts(size), text).empty())
    return std::nullopt;
  return text;
}

// The model named `name` that one of our own readers read, with assimp reading the stand-in
// file `standIn` in its place (the files it names from disk when `otherFiles`; `beforeSteps`
// sees its scene before the post-processing), then `fill(arrays, scene)` putting the reader's
// geometry into that scene, `arrays` holding it; nullopt when either fails or fill says why
// the scene is not the one the reader expects.
template <class Arrays, class Fill>
std::optional<ImportResult> importThroughStandIn(
    std::span<const uint8_t> standIn, const std::string& name, bool otherFiles,
    const std::string& folder, const ImportOptions& options, const SceneAllocator& allocate,
    const ImportProgress& progress, const Fill& fill,
    const std::function<void(const aiScene&)>& beforeSteps = {}, const InPlaceFile& beside = {}) {
  if (progress) progress(kReadShare / 2);
  ImportResult out;
  Reader importer = newReader(options, {});
  std::string why;
  const aiScene* scene =
      readWithAssimpInPlaceOf(*importer, name, standIn.data(), standIn.size(), otherFiles,
                              options.points, out.warnings, why, beforeSteps, beside);
  if (!scene) return std::nullopt;
  // Declared after the importer, so that the scene gets its own arrays back before it goes.
  auto arrays = std::make_unique<Arrays>();
  try {
    if (!fill(*arrays, *const_cast<aiScene*>(scene)).empty()) return std::nullopt;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  nameWarnings(name, out.warnings);
  std::optional<ImportResult> result =
      convert(scene, name, folder, options, allocate, progress, std::move(out));
  if (options.leaveReaderToExit) (void)arrays.release();
  return result;
}

// The model named `name` that our own OBJ reader read into `text`, with assimp reading the
// stand-in file in its place; nullopt when assimp's scene of it is not what the reader expects.
std::optional<ImportResult> importObjText(ObjText text, size_t size, const std::string& name,
                                          bool otherFiles, const std::string& folder,
                                          const ImportOptions& options,
                                          const SceneAllocator& allocate,
                                          const ImportProgress& progress) {
  const std::span<const uint8_t> standIn(reinterpret_cast<const uint8_t*>(text.skeleton.data()),
                                         text.skeleton.size());
  return importThroughStandIn<ObjSceneArrays>(
      standIn, name, otherFiles, folder, options, allocate, progress,
      [&](ObjSceneArrays& arrays, aiScene& scene) {
        std::string problem = arrays.fill(scene, text, objParts(size));
        if (!problem.empty()) return problem;
        // The scene holds it all now: the memory goes back before the scene's arrays are
        // made, or with the reader, at the end of a process that ends right after the import.
        if (options.leaveReaderToExit)
          leaveToProcessEnd(std::move(text));
        else
          text = ObjText{};
        return problem;
      });
}

// The whole of a file of `length` bytes, read in `parts` parts at once (the pages of a large
// buffer fill faster on several cores); null when it cannot be had as long.
std::unique_ptr<uint8_t[]> wholeFile(const std::string& path, int64_t length, int parts) {
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[static_cast<size_t>(length)]);
  if (!bytes) return nullptr;
  std::atomic<bool> whole{true};
  platform::runParts(parts, [&](int part) {
    const int64_t from = partBegin(length, parts, part), to = partBegin(length, parts, part + 1);
    if (to > from && platform::readBlockAt(path, from, bytes.get() + from,
                                           static_cast<size_t>(to - from)) != to - from)
      whole = false;
  });
  return whole ? std::move(bytes) : nullptr;
}

// A model file's bytes, read into `read` or mapped; `data` is null when they cannot be had.
struct ModelBytes {
  std::unique_ptr<uint8_t[]> read;
  const uint8_t* data = nullptr;
};

ModelBytes modelBytes(const std::string& path, int64_t length, int parts,
                      const ImportOptions& options) {
  ModelBytes bytes;
  if (options.mapModelFile) {
    bytes.data = platform::mapWholeFile(path, static_cast<size_t>(length));
    if (bytes.data) return bytes;
  }
  bytes.read = wholeFile(path, length, parts);
  bytes.data = bytes.read.get();
  return bytes;
}

// A file our own binary glTF reader may take: assimp reads one named .glb by what it holds.
bool namedGlb(const std::string& name) {
  return namedAs(name, ".glb");
}

// The glTF model named `name` that our own reader read into `geometry`, assimp reading its
// stand-in in the file's place (the files it names from disk when `otherFiles`); nullopt when
// assimp's scene of it is not what the reader expects.
std::optional<ImportResult> importGlbGeometry(GlbGeometry geometry, const std::string& name,
                                              bool otherFiles, const std::string& folder,
                                              const ImportOptions& options,
                                              const SceneAllocator& allocate,
                                              const ImportProgress& progress) {
  std::vector<GlbPlacement> placements;
  std::string unplaced = "not read";
  // A .gltf file's first buffer, beside it as assimp looks for it: the file's folder as the
  // name has it, and the buffer's name.
  InPlaceFile buffer;
  if (!geometry.standInBufferName.empty()) {
    const size_t slash = name.find_last_of("/\\");
    buffer.name = (slash == std::string::npos ? std::string() : name.substr(0, slash + 1)) +
                  geometry.standInBufferName;
    buffer.data = geometry.standInBuffer.data();
    buffer.size = geometry.standInBuffer.size();
  }
  return importThroughStandIn<GlbSceneArrays>(
      geometry.standIn, name, otherFiles, folder, options, allocate, progress,
      [&](GlbSceneArrays& arrays, aiScene& scene) {
        if (!unplaced.empty()) return unplaced;
        std::vector<uint8_t>().swap(geometry.standIn);
        std::vector<uint8_t>().swap(geometry.standInBuffer);
        return arrays.fill(scene, geometry, placements, geometry.parts);
      },
      [&](const aiScene& raw) {
        try {
          unplaced = notePlacements(raw, geometry, placements);
        } catch (const std::bad_alloc&) {
          unplaced = "out of memory";
        }
      },
      buffer);
}

// The GLB model named `name` of `size` bytes at `data` through our own reader, assimp reading
// the stand-in file in its place (the files it names from disk when `otherFiles`); nullopt
// when the reader does not take it or assimp's scene of it is not what the reader expects.
// The bytes must last as long as the call.
std::optional<ImportResult> importGlbBytes(const uint8_t* data, size_t size,
                                           const std::string& name, bool otherFiles,
                                           const std::string& folder, const ImportOptions& options,
                                           const SceneAllocator& allocate,
                                           const ImportProgress& progress) {
  GlbGeometry geometry;
  if (!parseGlb(data, size, glbParts(size), geometry).empty()) return std::nullopt;
  return importGlbGeometry(std::move(geometry), name, otherFiles, folder, options, allocate,
                           progress);
}

// The .gltf model at `path` of `size` bytes at `data` through our own reader, its first buffer
// read from beside it (and kept in `buffer`, which must last as long as the call); nullopt
// when the reader does not take it or assimp's scene of it is not what the reader expects.
std::optional<ImportResult> importGltfText(const uint8_t* data, size_t size,
                                           const std::string& path, const ImportOptions& options,
                                           const SceneAllocator& allocate,
                                           const ImportProgress& progress, ModelBytes& buffer) {
  const std::string folder = platform::parentFolder(path);
  const GltfBufferReader read = [&](std::string_view uri) {
    const std::string file = platform::joinPath(folder.empty() ? "." : folder, std::string(uri));
    const int64_t length = platform::fileLength(file);
    if (length <= 0 || static_cast<uint64_t>(length) > UINT32_MAX)
      return std::span<const uint8_t>();
    buffer = modelBytes(file, length, glbParts(static_cast<size_t>(length)), options);
    return std::span<const uint8_t>(buffer.data, buffer.data ? static_cast<size_t>(length) : 0);
  };
  GlbGeometry geometry;
  if (!parseGltfText(data, size, read, 0, geometry).empty()) return std::nullopt;
  return importGlbGeometry(std::move(geometry), path, true, folder.empty() ? "." : folder,
                           options, allocate, progress);
}

}  // namespace

std::optional<ImportResult> importPlainGlbHere(const std::string& path,
                                               const ImportOptions& options,
                                               const SceneAllocator& allocate,
                                               const ImportProgress& progress) {
  if (!namedGlb(path)) return std::nullopt;
  const int64_t length = platform::fileLength(path);
  if (length <= 0 || static_cast<uint64_t>(length) > UINT32_MAX) return std::nullopt;
  const auto size = static_cast<size_t>(length);
  ModelBytes bytes = modelBytes(path, length, glbParts(size), options);
  if (!bytes.data) return std::nullopt;
  const std::string folder = platform::parentFolder(path);
  std::optional<ImportResult> result = importGlbBytes(
      bytes.data, size, path, true, folder.empty() ? "." : folder, options, allocate, progress);
  // The scene's arrays were made of the bytes; at the end of a process that ends right after
  // the import they go with it.
  if (options.leaveReaderToExit) (void)bytes.read.release();
  return result;
}

std::optional<ImportResult> importPlainGltfHere(const std::string& path,
                                                const ImportOptions& options,
                                                const SceneAllocator& allocate,
                                                const ImportProgress& progress) {
  if (!namedAs(path, ".gltf")) return std::nullopt;
  const int64_t length = platform::fileLength(path);
  if (length <= 0 || static_cast<uint64_t>(length) > UINT32_MAX) return std::nullopt;
  const auto size = static_cast<size_t>(length);
  ModelBytes bytes = modelBytes(path, length, 1, options);
  if (!bytes.data) return std::nullopt;
  ModelBytes buffer;
  std::optional<ImportResult> result =
      importGltfText(bytes.data, size, path, options, allocate, progress, buffer);
  // As for a GLB: the scene's arrays were made of the buffer's bytes.
  if (options.leaveReaderToExit) (void)buffer.read.release();
  return result;
}

std::optional<ImportResult> importPlainGlbFromMemoryHere(const uint8_t* data, size_t size,
                                                         const std::string& name,
                                                         const ImportOptions& options,
                                                         const SceneAllocator& allocate,
                                                         const ImportProgress& progress) {
  if (!namedGlb(name)) return std::nullopt;
  return importGlbBytes(data, size, name, false, "", options, allocate, progress);
}

std::optional<ImportResult> importPlainObjHere(const std::string& path,
                                               const ImportOptions& options,
                                               const SceneAllocator& allocate,
                                               const ImportProgress& progress) {
  if (!namedObj(path)) return std::nullopt;
  const int64_t length = platform::fileLength(path);
  if (length <= 0 || static_cast<uint64_t>(length) > SIZE_MAX / 2) return std::nullopt;
  const auto size = static_cast<size_t>(length);
  std::optional<ObjText> text;
  {
    // The file's bytes are let go once read: the scene is made of what the reader took.
    ModelBytes bytes = modelBytes(path, length, objParts(size), options);
    if (bytes.data) text = readPlainObj(bytes.data, size);
    if (options.leaveReaderToExit) (void)bytes.read.release();
  }
  if (!text) return std::nullopt;
  const std::string folder = platform::parentFolder(path);
  return importObjText(std::move(*text), size, path, true, folder.empty() ? "." : folder,
                       options, allocate, progress);
}

std::optional<ImportResult> importPlainObjFromMemoryHere(const uint8_t* data, size_t size,
                                                         const std::string& name,
                                                         const ImportOptions& options,
                                                         const SceneAllocator& allocate,
                                                         const ImportProgress& progress) {
  if (!namedObj(name)) return std::nullopt;
  std::optional<ObjText> text = readPlainObj(data, size);
  if (!text) return std::nullopt;
  return importObjText(std::move(*text), size, name, false, "", options, allocate, progress);
}

ImportResult importModelHere(const std::string& path, const ImportOptions& options,
                             const SceneAllocator& allocate, const ImportProgress& progress) {
  std::optional<ImportResult> plain = importPlainObjHere(path, options, allocate, progress);
  if (!plain) plain = importPlainGlbHere(path, options, allocate, progress);
  if (!plain) plain = importPlainGltfHere(path, options, allocate, progress);
  if (plain) return std::move(*plain);
  return importModelWithAssimpHere(path, options, allocate, progress);
}

ImportResult importModelFromMemoryHere(const uint8_t* data, size_t size, const std::string& name,
                                       const ImportOptions& options, const SceneAllocator& allocate,
                                       const ImportProgress& progress) {
  std::optional<ImportResult> plain =
      importPlainObjFromMemoryHere(data, size, name, options, allocate, progress);
  if (!plain) plain = importPlainGlbFromMemoryHere(data, size, name, options, allocate, progress);
  if (plain) return std::move(*plain);
  return importModelFromMemoryWithAssimpHere(data, size, name, options, allocate, progress);
}

ImportResult importModelWithAssimpHere(const std::string& path, const ImportOptions& options,
                                       const SceneAllocator& allocate,
                                       const ImportProgress& progress) {
  ImportResult out;
  const int64_t length = platform::fileLength(path);
  if (length < 0) {
    out.error = path + ": " + modelFileProblem(length);
    return out;
  }
  const std::string trap = fileTrap(path, length);
  if (!trap.empty()) {
    out.error = path + ": " + trap;
    return out;
  }
  Reader importer = newReader(options, progress);
  std::string why;
  const aiScene* scene = readWithAssimp(*importer, path, options.points, out.warnings, why);
  nameWarnings(path, out.warnings);
  if (!scene) {
    out.error = path + ": " + why;
    return out;
  }
  const std::string folder = platform::parentFolder(path);
  return convert(scene, path, folder.empty() ? "." : folder, options, allocate, progress,
                 std::move(out));
}

ImportResult importModelFromMemoryWithAssimpHere(const uint8_t* data, size_t size,
                                                 const std::string& name,
                                                 const ImportOptions& options,
                                                 const SceneAllocator& allocate,
                                                 const ImportProgress& progress) {
  ImportResult out;
  const std::string trap = modelTrap(name, data, size, static_cast<int64_t>(size),
                                     [&] { return std::span<const uint8_t>(data, size); });
  if (!trap.empty()) {
    out.error = name + ": " + trap;
    return out;
  }
  Reader importer = newReader(options, progress);
  std::string why;
  const aiScene* scene =
      readWithAssimp(*importer, data, size, name, options.points, out.warnings, why);
  nameWarnings(name, out.warnings);
  if (!scene) {
    out.error = name + ": " + why;
    return out;
  }
  return convert(scene, name, "", options, allocate, progress, std::move(out));
}

std::string modelFileProblem(int64_t length) {
  return length == platform::kNotAFile ? "not a regular file" : "no such file";
}
