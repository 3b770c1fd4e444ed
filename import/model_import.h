// 3D model files (OBJ, glTF, FBX, COLLADA, PLY, STL, 3DS, OFF, ...) read through assimp into the
// same in-memory scene a scene folder loads into: the vertex arrays with their batches, and one
// decoded image per texture slot in use. No GL, no window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "import/compact_scene.h"
#include "import/placement.h"
#include "import/slots.h"
#include "platform/child_process.h"
#include "scene/geometry.h"
#include "scene/tga.h"

// Every field but the last two reaches the helper program on its command line
// (appendHelperOptions in import/import_helper.cpp): a new one goes there too.
struct ImportOptions {
  UpAxis up = UpAxis::kPosY;
  // Which way is up is the file's own where it says (FBX's UpAxis, Blender's Z), else +Y;
  // false: `up`, whatever the file says.
  bool upFromFile = false;
  // Scale the model to kFitSize, stand it on the ground in front of the start camera and turn
  // its front (+Z) towards it; false keeps the file's coordinates (after the up axis).
  bool fit = true;
  // Without the fit: the centre of the model's box moved to the origin, its size kept. Floats
  // then keep the detail of a model far from the origin.
  bool centre = false;
  // Point faces and point clouds (vertices and no faces) kept, as points after the triangles;
  // false leaves them out.
  bool points = false;
  std::vector<SlotRule> rules;  // --slot: named materials into chosen slots
  // Memory the importing process may map beyond what it holds at its start, besides the scene's
  // arrays: a broken file must fail rather than take the machine. 0: 1 GiB and 64 times the
  // file, at most half the machine's memory.
  uint64_t readBudget = 0;
  // For a process that ends right after the import: assimp's scene (and what our OBJ reader
  // read) is left to the end of the process rather than freed, which for a large model takes
  // longer than the conversion.
  bool leaveReaderToExit = false;
  // For a process whose crash is contained (the helper): our own readers map the model's file
  // rather than read it, a few times faster for a file the page cache holds. A file cut short
  // meanwhile ends that process with SIGBUS, which its parent reports.
  bool mapModelFile = false;
};

// The longest side of a fitted model, in world units.
inline constexpr float kFitSize = 64.0f;

// The texture of one slot: BGR or BGRA bytes, bottom row first, ready for uploadTexture.
struct SlotImage {
  int32_t slot = 0;
  TextureImage image;
  std::vector<std::string> materials;  // the materials drawn with it, in order of first use
  std::string source;                  // the image file, "embedded ...", or "colour of ..."
};

struct ImportResult {
  bool ok = false;
  std::string error;  // "FILE: reason" when !ok
  // vertexCount vertices, colours white, batches built: what loadSceneGeometry gives.
  SceneGeometry geometry;
  std::vector<SlotImage> images;      // one per slot in use, by slot
  std::vector<std::string> warnings;  // one line each, naming the file
  bool stopped = false;               // ended by ImportControl::cancel
  // In the helper only, for an allocator that takes them: the scene as its distinct vertices
  // and the corners that name them, `geometry` then empty. The parent reads it as a scene.
  CompactScene compact;
};

// Ends a running import at once when cancelled from any thread (platform/child_process.h).
using ImportCancel = platform::ChildCancel;

// How a caller follows and stops an import that runs on a thread of its own:
//
//   ImportCancel cancel;                        // outlives the import
//   ImportControl control;
//   control.progress = [&](float f) { shown.store(f); };  // on the importing thread
//   control.cancel = &cancel;
//   std::thread worker([&] { result = importModel(path, {}, control); });
//   ...  cancel.cancel();  // from the frame thread: the helper is killed, importModel returns
//   worker.join();         // at once with stopped set
struct ImportControl {
  // Called on the importing thread, each time the helper says how far it is: the fraction
  // done, 0 to 1, rising (assimp's progress handler up to 0.9, then the scene's arrays). May
  // be empty.
  std::function<void(float fraction)> progress;
  // Raised from any thread, it ends the import at once: the helper is killed and the result
  // is "FILE: the import was stopped", with `stopped` set. May be null.
  const ImportCancel* cancel = nullptr;
};

// The helper program that imports, in the program folder beside the viewer.
inline constexpr const char* kImportHelperProgram = "texcoord-import-helper";

// Reads the model at `path` with the images it names beside it (or inside it), in a helper
// program executed afresh for it (kImportHelperProgram), under limits of memory and time of
// its own: a fault in assimp ends the helper, and the result says how ("FILE: the importer
// crashed (signal 11, Segmentation fault)"). Imports may run on several threads at once.
ImportResult importModel(const std::string& path, const ImportOptions& options,
                         const ImportControl& control = {});

// Reads a model held in memory, the same way; `name` gives the format by its extension
// ("x.glb") and names the input in messages. Files the model refers to are not read: their
// images count as missing.
ImportResult importModelFromMemory(const uint8_t* data, size_t size, const std::string& name,
                                   const ImportOptions& options, const ImportControl& control = {});

// Makes the zeroed arrays of a scene of N vertices (an empty scene when it cannot); and, when
// `compact` is set, of a compact scene, which an import then writes where it can.
struct SceneAllocator {
  template <class Scene>
  SceneAllocator(Scene scene) : scene(std::move(scene)) {}  // NOLINT: any callable makes one
  SceneGeometry operator()(int32_t vertexCount) const { return scene(vertexCount); }

  std::function<SceneGeometry(int32_t vertexCount)> scene;
  std::function<CompactScene(int64_t uniqueCount, int32_t vertexCount)> compact;
};

// The fraction of an import done, 0 to 1, as the import in this process goes.
using ImportProgress = std::function<void(float fraction)>;

// The two imports above in this process, with the arrays from `allocate`: what the helper
// runs, and what the fuzz target calls so that the sanitizers see assimp's faults. One at a
// time: assimp's logger, which the warnings come from, is one per process.
ImportResult importModelHere(const std::string& path, const ImportOptions& options,
                             const SceneAllocator& allocate = allocateScene,
                             const ImportProgress& progress = {});
ImportResult importModelFromMemoryHere(const uint8_t* data, size_t size, const std::string& name,
                                       const ImportOptions& options,
                                       const SceneAllocator& allocate = allocateScene,
                                       const ImportProgress& progress = {});

// The same two, each file read by assimp alone.
ImportResult importModelWithAssimpHere(const std::string& path, const ImportOptions& options,
                                       const SceneAllocator& allocate = allocateScene,
                                       const ImportProgress& progress = {});
ImportResult importModelFromMemoryWithAssimpHere(const uint8_t* data, size_t size,
                                                 const std::string& name,
                                                 const ImportOptions& options,
                                                 const SceneAllocator& allocate = allocateScene,
                                                 const ImportProgress& progress = {});

// The same two through our own reader of plain OBJ files (import/obj_fast.h), which the two
// above try first: nullopt when it does not take the file whole, which then goes to assimp.
std::optional<ImportResult> importPlainObjHere(const std::string& path,
                                               const ImportOptions& options,
                                               const SceneAllocator& allocate = allocateScene,
                                               const ImportProgress& progress = {});
std::optional<ImportResult> importPlainObjFromMemoryHere(
    const uint8_t* data, size_t size, const std::string& name, const ImportOptions& options,
    const SceneAllocator& allocate = allocateScene, const ImportProgress& progress = {});

// The same through our own reader of binary glTF files (import/gltf_fast.h), tried next.
std::optional<ImportResult> importPlainGlbHere(const std::string& path,
                                               const ImportOptions& options,
                                               const SceneAllocator& allocate = allocateScene,
                                               const ImportProgress& progress = {});
// The same for a .gltf file whose first buffer is a file beside it.
std::optional<ImportResult> importPlainGltfHere(const std::string& path,
                                                const ImportOptions& options,
                                                const SceneAllocator& allocate = allocateScene,
                                                const ImportProgress& progress = {});
std::optional<ImportResult> importPlainGlbFromMemoryHere(
    const uint8_t* data, size_t size, const std::string& name, const ImportOptions& options,
    const SceneAllocator& allocate = allocateScene, const ImportProgress& progress = {});

// Why a model file whose length reads `length` (below 0) cannot be imported.
std::string modelFileProblem(int64_t length);
