// A reader of our own for the binary glTF files whose geometry it fully understands: triangles
// with float positions and normals, float texture coordinates or none, and indices of 8, 16 or
// 32 bits or none, all in the file's binary chunk; float tangents, further texture coordinate
// sets and vertex colours, which the scene has no use for, are checked and left out. A .gltf text
// file is read the same way when its first buffer is a file beside it. Everything that decides which meshes, materials,
// images and nodes there are is still assimp's: it reads a small stand-in file (the same JSON,
// the same images and other data, each primitive's geometry a probe of three or four vertices
// that tell which primitive and corner they are) and its scene then gets the real geometry,
// laid out as assimp's glTF reader and post-processing would have laid it, moved by the nodes'
// transforms in the same arithmetic as assimp's step moves it (the probes, moved by assimp,
// must come out where this reader puts them). Any other file is refused and goes through
// assimp as a whole.
#pragma once

#include <assimp/scene.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scene/zeroed_array.h"

// One primitive's geometry, pointing into the file's bytes.
struct GlbPrimitive {
  const uint8_t* positions = nullptr;  // float x, y, z each vertex
  const uint8_t* normals = nullptr;    // float x, y, z each vertex
  const uint8_t* uvs = nullptr;        // float u, v each vertex; null when there are none
  const uint8_t* indices = nullptr;    // null: the vertices are the corners in order
  unsigned indexBytes = 4;  // 1, 2 or 4
  uint32_t vertices = 0;
  int64_t triangles = 0;
  bool unreferenced = false;  // a vertex no triangle uses
  // The attributes the scene has no use for (tangents, texture coordinates past the first set,
  // colours), by name in order: checked, and left out of the stand-in.
  std::vector<std::string> leftOut;
};

struct GlbGeometry {
  std::vector<GlbPrimitive> primitives;  // mesh by mesh, primitive by primitive
  // The file assimp reads in the file's place: a GLB, or for a .gltf file its JSON, whose first
  // buffer, `standInBuffer`, it names `standInBufferName` (beside it, as the file's own).
  std::vector<uint8_t> standIn;
  std::vector<uint8_t> standInBuffer;
  std::string standInBufferName;
  int parts = 1;  // the parts it was read in
};

// How many parts a glTF file of `bytes` (with its first buffer) is read in.
int glbParts(uint64_t bytes);

// Reads the GLB file of `size` bytes at `data` in `parts` parts at once. Empty when the reader
// takes it; else why it does not (the file then goes through assimp). `out` points into `data`.
std::string parseGlb(const uint8_t* data, size_t size, int parts, GlbGeometry& out);

// The bytes of the file a .gltf file names as a buffer (relative to the file's folder); no data
// when it cannot be had. They must outlive what is read of them.
using GltfBufferReader = std::function<std::span<const uint8_t>(std::string_view uri)>;

// The same for a .gltf file of `size` bytes of JSON at `data`, its first buffer a file beside it
// read through `readBuffer`; its other buffers, and its images, are assimp's to read.
std::string parseGltfText(const uint8_t* data, size_t size, const GltfBufferReader& readBuffer,
                          int parts, GlbGeometry& out);

// Where assimp's post-processing puts a primitive: once for each node that names it, moved by
// the node's transform from the root down, as the step that applies node transforms works it
// out and applies it.
struct GlbPlacement {
  size_t primitive = 0;
  aiMatrix4x4 transform;
  aiMatrix3x3 normalTurn;  // of the normals, before each is made of length 1
  bool moved = false;      // the step moves the vertices (by its own test of the transform)

  aiVector3D position(const aiVector3D& p) const;
  aiVector3D normal(const aiVector3D& n) const;
};

// The placements of the primitives in `raw`, the scene assimp read of geometry.standIn before
// its post-processing. Empty when each of its meshes is one primitive's probe, else why not.
std::string notePlacements(const aiScene& raw, const GlbGeometry& geometry,
                           std::vector<GlbPlacement>& out);

// The real geometry in the meshes of the scene assimp made of geometry.standIn, owned here or
// the file's own bytes; the scene's own arrays are given back to it when this is destroyed, so
// that it must not outlive the scene, and the file's bytes must outlive it.
class GlbSceneArrays {
 public:
  GlbSceneArrays() = default;
  GlbSceneArrays(const GlbSceneArrays&) = delete;
  GlbSceneArrays& operator=(const GlbSceneArrays&) = delete;
  ~GlbSceneArrays();

  // Puts the geometry into `scene` in `parts` parts at once. Empty on success; else why the
  // scene is not the one the reader expects (nothing is changed then).
  std::string fill(aiScene& scene, const GlbGeometry& geometry,
                   const std::vector<GlbPlacement>& placements, int parts);

 private:
  struct MeshArrays;
  std::vector<MeshArrays*> meshes_;
};
