// Where a scene comes from: a scene folder on disk, or a model imported in memory. The viewer
// opens, loads and reloads every kind the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "scene/geometry.h"
#include "scene/texture_loader.h"
#include "scene/tga.h"
#include "scene/types.h"

// A slot's texture before the driver: the pixels, and the file they came from for the upload's
// messages (empty for a model's image). `found` is false when the slot has no image.
struct SlotTexture {
  bool found = false;
  TextureImage image;
  std::string file;
};

struct SceneSource {
  // Gets the scene ready to load: reads a model, or checks that a folder can be read. False
  // with the log line in `problem` when it cannot; the scene shown so far stays. Warnings (a
  // model's missing image) go to `log`.
  std::function<bool(std::string& problem, const LogSink& log)> open;
  // Decodes the texture of `slot` within `limits`; problems go to `log`, naming the file. A
  // model hands each image over once an open. Needs a successful open.
  std::function<SlotTexture(int32_t slot, const TgaLimits& limits, const LogSink& log)>
      decodeTexture;
  // The vertex arrays and batches. An empty scene says why in `problem`, as a log line.
  std::function<SceneGeometry(std::string& problem)> loadGeometry;
};

// The five geometry files and the texture files of a scene folder.
SceneSource folderScene(const std::string& folder);

// True when `folder` holds a scene: any of the five geometry files is there.
bool folderHoldsScene(const std::string& folder);
