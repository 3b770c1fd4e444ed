// The scene: five per-vertex files read into GL client arrays, grouped into draw batches.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "scene/types.h"
#include "scene/zeroed_array.h"

// The five geometry files, in the order they are read.
enum GeometryFile : int {
  kVerticesFile,
  kNormalsFile,
  kColorsFile,
  kTexCoordsFile,
  kTextureIdFile,
  kGeometryFileCount
};

inline constexpr const char* kGeometryFileNames[kGeometryFileCount] = {
    "Vertices.sng", "Normals.sng", "Colors.sng", "TexCoords.sng", "TextureId.sng"};

// Bytes per vertex record in each file.
inline constexpr int kGeometryRecordBytes[kGeometryFileCount] = {12, 12, 16, 8, 4};

// Where the five files come from: a folder on disk, or bytes in memory for tests and fuzzing.
struct GeometrySource {
  // Length in bytes; -1 when the file does not exist, -2 when something else stands in its place.
  std::function<int64_t(GeometryFile)> length;
  // One block read from offset 0 of at most `capacity` bytes into `dest`; returns the bytes
  // read (0 for a missing file). Bytes the file lacks are left as they are.
  std::function<size_t(GeometryFile, void* dest, size_t capacity)> read;
};

// The vertex arrays and the batch table. Allocated once, zero-filled, never resized.
struct SceneGeometry {
  int32_t vertexCount = 0;      // N, set by the length of the vertex file
  ZeroedArray<Vec3> vertices;   // N positions
  ZeroedArray<Vec3> normals;    // N normals
  ZeroedArray<Color4> colors;   // N colours, all white once the batches are built
  ZeroedArray<Vec3> texCoords;  // N x 12 bytes, filled from the start; drawn as packed (u, v) pairs
  ZeroedArray<int32_t> textureIds;  // N texture slots
  ZeroedArray<DrawBatch> batches;   // index 0 is the sentinel, real batches from 1 upward
  int32_t batchCount = 0;           // index of the last batch in use
  // The last pointCount vertices are points, in batches of their own after the triangles'; a
  // scene folder has none.
  int32_t pointCount = 0;
};

// Whether batch k of `scene` draws points rather than triangles.
inline bool isPointBatch(const SceneGeometry& scene, int32_t k) {
  return scene.pointCount > 0 && scene.batches[k].first >= scene.vertexCount - scene.pointCount;
}

// round(bytes / 12) with ties to even; -1 when the count does not fit the arrays.
int32_t vertexCountForLength(int64_t bytes);

// The most vertices a scene holds: the vertex file of N + 1 would not fit the arrays.
inline constexpr int64_t kMaxSceneVertices = INT32_MAX - 1;

// Bytes the arrays and the batch table of N vertices take once written.
int64_t sceneBytes(int64_t vertices);

// Why a scene of N vertices cannot be made or loaded on a machine with `memoryBytes` of memory
// (0: unknown, not checked); empty when it can.
std::string sceneSizeProblem(int64_t vertices, uint64_t memoryBytes);

// Room the batch table needs for N vertices: the sentinel plus one run per vertex at most.
size_t batchCapacity(int32_t vertexCount);

// Zeroed arrays and batch table for N vertices, vertexCount N; an empty scene (vertexCount 0)
// when N <= 0 or the memory cannot be had.
SceneGeometry allocateScene(int32_t vertexCount);

// Loads the five files and builds the batches. On an empty scene (no vertex file, too short,
// too large, no memory) returns vertexCount 0 and says why in `problem`; with 1 or 2 vertices
// it loads them and says that nothing can be drawn; otherwise it clears `problem`.
SceneGeometry loadSceneGeometry(const GeometrySource& source, std::string& problem);

// Whitens every colour and groups consecutive vertices of one slot into batches.
void buildBatches(SceneGeometry& scene);

// The five files in a folder on disk.
GeometrySource folderSource(const std::string& folder);
