// Where a scene comes from: a scene folder on disk, or a model imported in memory. The viewer
// opens, loads and reloads every kind the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scene/geometry.h"
#include "scene/texture_loader.h"
#include "scene/types.h"

struct SceneSource {
  // Gets the scene ready to load: reads a model, or checks that a folder can be read. False
  // with the log line in `problem` when it cannot; the scene shown so far stays. Warnings (a
  // model's missing image) go to `log`.
  std::function<bool(std::string& problem, const LogSink& log)> open;
  // Loads the texture of each slot in `slots`, in that order, into `textures[slot]` (0 when it
  // has none); problems go to `log`, the driver's work is kept in `cache`. Needs a current GL
  // context and a successful open.
  std::function<void(const std::vector<int32_t>& slots, int32_t (&textures)[kTextureSlots],
                     const LogSink& log, const TextureCache& cache)>
      loadTextures;
  // The vertex arrays and batches. An empty scene says why in `problem`, as a log line.
  std::function<SceneGeometry(std::string& problem)> loadGeometry;
};

// The five geometry files and the texture files of a scene folder.
SceneSource folderScene(const std::string& folder);

// True when `folder` holds a scene: any of the five geometry files is there.
bool folderHoldsScene(const std::string& folder);
