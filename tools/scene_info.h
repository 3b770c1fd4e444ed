// What the viewer will make of a scene folder, and why it may look wrong.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/geometry.h"
#include "scene/texture_loader.h"

// One texture file as the viewer would read it.
struct TextureFileBytes {
  int64_t length = -1;         // -1 when the file is missing or not a regular file
  std::vector<uint8_t> bytes;  // the part of the file the TGA parse can use
};

struct SceneReport {
  std::string text;  // lines for a person, each ended by '\n'
  int problems = 0;  // things that make the scene look wrong; 0 for a sound scene
};

// Lists that batches are printed one by one up to this many; beyond it, a summary.
inline constexpr int kListedBatches = 16;

// Reports on the five geometry files in `geometry` and the three textures of slots 0 to 2,
// by the viewer's own loading and batch building.
SceneReport describeScene(const GeometrySource& geometry,
                          const std::array<TextureFileBytes, kTextureFileCount>& textures);

// The same for a folder on disk.
SceneReport describeSceneFolder(const std::string& folder);
