// 3D model files (OBJ, glTF, FBX, COLLADA, PLY, STL, 3DS, OFF, ...) read through assimp into the
// same in-memory scene a scene folder loads into: the vertex arrays with their batches, and one
// decoded image per texture slot in use. No GL, no window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "import/placement.h"
#include "import/slots.h"
#include "scene/geometry.h"
#include "scene/tga.h"

struct ImportOptions {
  UpAxis up = UpAxis::kPosY;
  // Scale the model to kFitSize, stand it on the ground in front of the start camera and turn
  // its front (+Z) towards it; false keeps the file's coordinates (after the up axis).
  bool fit = true;
  std::vector<SlotRule> rules;  // --slot: named materials into chosen slots
  // Memory assimp may take while it reads, beyond what the process holds: a broken file must
  // fail rather than take the machine. 0: 1 GiB and 64 times the file, at most half the
  // machine's memory.
  uint64_t readBudget = 0;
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
};

// Reads the model at `path` with the images it names beside it (or inside it). One import at
// a time: assimp's logger, which the warnings come from, is one per process.
ImportResult importModel(const std::string& path, const ImportOptions& options);

// Reads a model held in memory; `name` gives the format by its extension ("x.glb") and names
// the input in messages. Files the model refers to are not read: their images count as missing.
ImportResult importModelFromMemory(const uint8_t* data, size_t size, const std::string& name,
                                   const ImportOptions& options);

