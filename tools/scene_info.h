// What the viewer will make of a scene folder, and why it may look wrong.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scene/geometry.h"
#include "scene/texture_loader.h"

// Reads a texture file, by the path the viewer's log would name, as the viewer reads it.
using TextureReader = std::function<TextureFile(const std::string& path)>;

struct SceneReport {
  std::string text;  // lines for a person, each ended by '\n'
  int problems = 0;  // things that make the scene look wrong; 0 for a sound scene
};

// Lists that batches are printed one by one up to this many; beyond it, a summary.
inline constexpr int kListedBatches = 16;

// Reports on the five geometry files in `geometry` and the textures of slots 0 to 2 and of
// every other slot the scene draws, by the viewer's own loading and batch building. Texture
// paths are the file names in `folder` (the bare names when it is empty).
SceneReport describeScene(const GeometrySource& geometry, const TextureReader& readTexture,
                          const std::string& folder = {});

// The same for a folder on disk.
SceneReport describeSceneFolder(const std::string& folder);
