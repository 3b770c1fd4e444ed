// Where a scene comes from: a scene folder on disk, or a model imported in memory. The viewer
// opens, loads and reloads every kind the same way.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "scene/geometry.h"
#include "scene/texture_loader.h"
#include "scene/tga.h"
#include "scene/types.h"

// What an open running on a thread of its own says of itself and is told; the frame loop reads
// the one and sets the other.
struct OpenProgress {
  std::atomic<float> fraction{-1.0f};  // of the read done, 0 to 1; below 0 until it is known
  // Raised when the open is no longer wanted: it ends as soon as it can, failing; an import's
  // helper is killed at once.
  platform::ChildCancel stop;
};

// A slot's texture before the driver: the pixels, and the file they came from for the upload's
// messages (empty for a model's image). `found` is false when the slot has no image.
struct SlotTexture {
  bool found = false;
  TextureImage image;
  std::string file;
};

struct SceneSource {
  bool model = false;  // a model file, shown lit and framed, rather than a scene folder
  // Gets the scene ready to load: reads a model, or checks that a folder can be read. False
  // with the log line in `problem` when it cannot; the scene shown so far stays. Warnings (a
  // model's missing image) go to `log`; how far it is goes to `progress`, which may stop it.
  std::function<bool(std::string& problem, const LogSink& log, OpenProgress& progress)> open;
  // Decodes the texture of `slot` within `limits`; problems go to `log`, naming the file. A
  // model hands each image over once an open. Needs a successful open.
  std::function<SlotTexture(int32_t slot, const TgaLimits& limits, const LogSink& log)>
      decodeTexture;
  // The vertex arrays and batches. An empty scene says why in `problem`, as a log line; what
  // spoils a scene that loads (a file that cannot be read, a sparse one) goes to `log`.
  std::function<SceneGeometry(std::string& problem, const LogSink& log)> loadGeometry;
};

// The five geometry files and the texture files of a scene folder.
SceneSource folderScene(const std::string& folder);

// The lines a scene of `vertexCount` vertices from `folder` logs beside loading: a geometry
// file that is not a regular file, a vertex file that is not whole vertices, a sparse file.
std::vector<std::string> geometryFileNotes(const std::string& folder, int32_t vertexCount);

// Why the scene in `folder` cannot be held in `memoryBytes` (0: unknown, not checked): its
// arrays by the length of Vertices.sng and its textures by their headers (the black of
// cut-short files no further than kCutShortBudget), all counted before anything is allocated.
// Empty when it fits.
std::string sceneMemoryProblem(const std::string& folder, uint64_t memoryBytes);

// True when `folder` holds a scene: any of the five geometry files is there.
bool folderHoldsScene(const std::string& folder);
