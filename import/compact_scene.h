// A scene as its distinct vertices and, for each of the scene's vertices, the one it is: how a
// helper hands back a model whose triangles share their corners, in a fraction of the bytes of
// the scene's own arrays (a million triangles on half a million vertices: 28 MB against 168).
// The parent lays it out again as the scene the import would have written, bit for bit.
#pragma once

#include <cstdint>
#include <string>

#include "scene/geometry.h"
#include "scene/zeroed_array.h"

struct CompactScene {
  int64_t uniqueCount = 0;  // distinct vertices: 0 for no compact scene
  int32_t vertexCount = 0;  // the scene's, three a triangle; a compact scene holds no points
  ZeroedArray<Vec3> positions, normals;  // uniqueCount each, placed as the scene has them
  ZeroedArray<float> uvs;                // two a distinct vertex
  ZeroedArray<uint32_t> corners;         // vertexCount: the distinct vertex each vertex is
  ZeroedArray<DrawBatch> batches;        // batchCapacity(vertexCount), as the scene's
  int32_t batchCount = 0;
};

// Zeroed arrays for a compact scene; an empty one when they cannot be had.
CompactScene allocateCompactScene(int64_t uniqueCount, int32_t vertexCount);

// A compact scene's arrays as they lie in memory, for reading without taking them over.
struct CompactArrays {
  const Vec3* positions = nullptr;
  const Vec3* normals = nullptr;
  const float* uvs = nullptr;
  int64_t uniqueCount = 0;
  const uint32_t* corners = nullptr;
  int32_t vertexCount = 0;
};

CompactArrays arraysOf(const CompactScene& scene);

// Writes the scene `arrays` stands for into `g`, allocated for arrays.vertexCount vertices and
// holding its checked batch table: each vertex its corner's position, normal and texture
// coordinates, white, in the slot of its batch. On several threads for a large scene. Why the
// arrays cannot be laid out (a corner that names no distinct vertex), the scene then
// unfinished; empty when they can.
std::string layOutCompactScene(const CompactArrays& arrays, SceneGeometry& g);
