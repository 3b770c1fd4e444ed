// A reader of our own for the plain OBJ files it fully understands: triangles whose every corner
// has a normal, with or without texture coordinates, positions of three numbers, objects, groups,
// smoothing groups, materials and their libraries. Everything that decides which meshes and
// materials there are is still assimp's: it reads a small stand-in file (the statements that are
// not geometry, one face for each run of faces) and its scene then gets the real geometry, laid
// out as assimp's OBJ reader and post-processing would have laid it. Any other file is refused
// and goes through assimp as a whole.
#pragma once

#include <assimp/scene.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scene/zeroed_array.h"

// One corner of a face: indices into the file's positions, texture coordinates and normals.
struct ObjCorner {
  uint32_t position = 0, uv = 0, normal = 0;
};

// What the reader took from an OBJ text.
struct ObjText {
  // As assimp's number reading gives them. Arrays of lazily zeroed pages: the parts fault
  // them in on several cores at once.
  ZeroedArray<aiVector3D> positions, uvs, normals;
  unsigned uvDimension = 0;     // 2 or 3 when there are texture coordinates
  bool faceUvs = false;         // the faces name texture coordinates
  bool oneIndex = false;        // every corner's indices are one and the same
  ZeroedArray<ObjCorner> corners;  // three a face
  // The first face of each run of faces no other statement interrupts, and the faces' end.
  std::vector<int64_t> runStarts;
  // The stand-in file assimp reads: run r is its face at position r.
  std::string skeleton;

  int64_t faces() const { return static_cast<int64_t>(corners.size() / 3); }
};

// Reads `size` bytes of OBJ text in `parts` parts at once. Empty when the reader takes the
// file whole; else why it does not (the file then goes through assimp).
std::string parseObjText(const char* data, size_t size, int parts, ObjText& out);

// The real geometry in the meshes of the scene assimp made of text.skeleton, owned here; the
// scene's own arrays are given back to it when this is destroyed, so that it must not outlive
// the scene.
class ObjSceneArrays {
 public:
  ObjSceneArrays() = default;
  ObjSceneArrays(const ObjSceneArrays&) = delete;
  ObjSceneArrays& operator=(const ObjSceneArrays&) = delete;
  ~ObjSceneArrays();

  // Puts the geometry of `text` into `scene` in `parts` parts at once. Empty on success; else
  // why the scene is not the one the reader expects (nothing is changed then). Where every
  // corner names one index for all it has, the meshes share text's arrays, taken from it,
  // rather than a vertex for each corner: convert() makes the same triangles of both.
  std::string fill(aiScene& scene, ObjText& text, int parts);

 private:
  struct MeshArrays;
  std::vector<MeshArrays*> meshes_;
  ZeroedArray<aiVector3D> positions_, uvs_, normals_;  // shared by the meshes, when they are
};
