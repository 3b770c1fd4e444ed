// From assimp's post-processed scene to the vertex arrays: what goes where is worked out first,
// then the arrays are written, split over several threads for a large model. The arrays come
// out the same, bit for bit, whatever the number of parts.
#pragma once

#include <assimp/scene.h>

#include <cstdint>
#include <string>
#include <vector>

#include "import/compact_scene.h"
#include "import/model_import.h"
#include "import/placement.h"
#include "scene/geometry.h"

// What goes where, worked out before anything is allocated.
struct Plan {
  std::vector<unsigned> materials;       // assimp's material indices, in order of first use
  std::vector<int> slotOfMaterial;       // by position in `materials`
  std::vector<unsigned> meshes;          // meshes with triangles, by slot, in file order within one
  std::vector<int> slotOfMesh;           // by mesh index
  std::vector<int64_t> trianglesOfMesh;  // by mesh index: the triangles it gives the scene
  std::vector<bool> allUsable;           // by mesh index: every face a triangle the scene can hold
  Bounds box;                            // of every corner of those triangles, as the file has it
  int64_t triangles = 0;
  int64_t dropped = 0;  // faces that are not triangles the scene can hold
  // Meshes of points, by slot, and the points each gives (by mesh index); drawn after the
  // triangles. Their points are in `box` too.
  std::vector<unsigned> pointMeshes;
  std::vector<int64_t> pointsOfMesh;
  int64_t points = 0;
};

// How many parts the passes over `scene` are split into: one per thread that works on them.
int partsForScene(const aiScene& scene);

// Counts the triangles, finds their box and gives each material a slot, in `parts` parts.
Plan planScene(const aiScene& scene, const ImportOptions& options,
               std::vector<std::string>& warnings, int parts);

// The vertices of the plan's meshes placed in the scene, and their normals turned with them,
// once per vertex and end to end in the order of plan.meshes.
struct PlacedVertices {
  Placement placement;
  std::vector<int64_t> starts;  // by position in plan.meshes, and the end
  ZeroedArray<Vec3> positions, normals;
};

// Places the vertices of `plan` in `parts` parts, into the arrays `placed` holds when they are
// of the placed vertices' count (a compact scene's, lent), else into new ones; false when the
// memory cannot be had.
bool placeVertices(const aiScene& scene, const Plan& plan, const ImportOptions& options,
                   int parts, PlacedVertices& placed);

// Whether a placed normal is zero: a corner with one takes its face's normal, which only a
// scene of a vertex for each corner can hold.
bool anyZeroNormal(const PlacedVertices& placed);

// Writes the triangles of `plan` into `g`, allocated for 3 x plan.triangles + plan.points
// vertices, with white colours and the batches, then the points, in `parts` parts.
void writeGeometry(const aiScene& scene, const Plan& plan, const PlacedVertices& placed,
                   SceneGeometry& g, int parts);

// The same triangles as the placed vertices and the corners that name them, into `c`,
// allocated for the placed vertices and 3 x plan.triangles corners; for a plan of no points and
// placed normals none of which is zero, laid out by layOutCompactScene as writeGeometry writes.
// The placed positions and normals become the compact scene's (placed in its own arrays, lent
// to `placed`, they are not copied).
void writeCompactScene(const aiScene& scene, const Plan& plan, PlacedVertices& placed,
                       CompactScene& c, int parts);

// Places the vertices and writes the geometry; false when the memory for the placed vertices
// cannot be had.
bool fillGeometry(const aiScene& scene, const Plan& plan, const ImportOptions& options,
                  SceneGeometry& g, int parts);
