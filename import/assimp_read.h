// assimp's side of the import: the post-processed scene, its log lines caught as warnings, and a
// file system of one buffer for models held in memory.
#pragma once

#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "import/placement.h"

// Triangles only, every node's transform applied, smooth normals where the file has none, and
// faces wound clockwise seen from the front, as the viewer keeps them.
extern const unsigned kImportSteps;

// The steps a scene as read needs: all of them, but that a single mesh named once, under no
// transform, is already where the steps would put it.
unsigned importStepsFor(const aiScene& scene);

// Reads `path` with the post-processing above; nullptr with assimp's reason in `error`. The
// scene lives as long as `importer`. Warnings assimp logs are appended to `warnings`. With
// `points`, point faces are kept and a mesh of vertices with no faces becomes points.
const aiScene* readWithAssimp(Assimp::Importer& importer, const std::string& path, bool points,
                              std::vector<std::string>& warnings, std::string& error);

// The same for a model in memory, named `name`; no other file can be opened.
const aiScene* readWithAssimp(Assimp::Importer& importer, const uint8_t* data, size_t size,
                              const std::string& name, bool points,
                              std::vector<std::string>& warnings, std::string& error);

// A file read from memory in place of the one of that name on disk.
struct InPlaceFile {
  std::string name;  // as assimp opens it
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// The same for the file `name` read as the bytes at `data` in place of what it holds (and
// `beside`, when it has a name, in place of another file that one names); the files it names
// are read from disk when `otherFiles`, else none can be opened. `beforeSteps`, when given,
// sees the scene as read, before the post-processing steps.
const aiScene* readWithAssimpInPlaceOf(
    Assimp::Importer& importer, const std::string& name, const uint8_t* data, size_t size,
    bool otherFiles, bool points, std::vector<std::string>& warnings, std::string& error,
    const std::function<void(const aiScene&)>& beforeSteps = {}, const InPlaceFile& beside = {});

// What an import of a file of `bytes` may take while assimp reads it: 1 GiB and 64 times the
// file, at most half the machine's memory.
uint64_t defaultReadBudget(uint64_t bytes);

// The axis the file says is up: FBX's UpAxis and UpAxisSign, +Z for Blender files, else +Y.
// COLLADA's up_axis needs nothing here: assimp's reader turns the model upright itself.
UpAxis upAxisOfFile(const aiScene& scene);
