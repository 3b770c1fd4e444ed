#include "import/scene_fill.h"

#include <algorithm>
#include <cmath>

#include "import/material_images.h"
#include "import/parallel_parts.h"
#include "platform/cores.h"
#include "scene/vec_math.h"
#include "scene/zeroed_array.h"

namespace {

constexpr int32_t kSentinelSlot = -1;
constexpr Color4 kWhite = {1.0f, 1.0f, 1.0f, 1.0f};

bool isFinite(const aiVector3D& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A triangle the scene can hold: three corners that exist, at finite positions.
bool usableTriangle(const aiMesh& mesh, const aiFace& face) {
  if (face.mNumIndices != 3 || !face.mIndices) return false;
  for (int k = 0; k < 3; ++k)
    if (face.mIndices[k] >= mesh.mNumVertices || !isFinite(mesh.mVertices[face.mIndices[k]]))
      return false;
  return true;
}

// Where each of `lists` starts when their items are laid end to end, and where the last ends.
template <class Size>
std::vector<int64_t> startsOf(size_t lists, Size size) {
  std::vector<int64_t> starts(lists + 1, 0);
  for (size_t k = 0; k < lists; ++k) starts[k + 1] = starts[k] + size(k);
  return starts;
}

// One part's share of the pass over the faces.
struct FaceCount {
  std::vector<std::pair<unsigned, int64_t>> usableOfMesh;  // mesh, its triangles in this part
  int64_t dropped = 0;
  Bounds box;
};

int64_t countTriangles(const aiMesh& mesh, int64_t first, int64_t last, FaceCount& out) {
  if (!mesh.mVertices || !mesh.mFaces) return 0;
  int64_t usable = 0;
  for (int64_t f = first; f < last; ++f) {
    const aiFace& face = mesh.mFaces[f];
    if (!usableTriangle(mesh, face)) {
      out.dropped += face.mNumIndices >= 3;
      continue;
    }
    ++usable;
    for (int k = 0; k < 3; ++k) {
      const aiVector3D& p = mesh.mVertices[face.mIndices[k]];
      out.box.add({p.x, p.y, p.z});
    }
  }
  return usable;
}

// The parts in order: a box grown by a later part's box keeps the corners it would have kept
// growing point by point, signed zeros included.
void countFaces(const aiScene& scene, int parts, Plan& plan) {
  const std::vector<int64_t> starts =
      startsOf(scene.mNumMeshes, [&](size_t m) { return scene.mMeshes[m]->mNumFaces; });
  std::vector<FaceCount> counts(parts);
  platform::runParts(parts, [&](int part) {
    const int64_t from = partBegin(starts.back(), parts, part);
    const int64_t to = partBegin(starts.back(), parts, part + 1);
    // Counted here and stored once: parts side by side in `counts` would share cache lines.
    FaceCount count;
    forEachPiece(starts, from, to, [&](size_t m, int64_t first, int64_t last) {
      const int64_t usable = countTriangles(*scene.mMeshes[m], first, last, count);
      count.usableOfMesh.emplace_back(static_cast<unsigned>(m), usable);
    });
    counts[part] = std::move(count);
  });
  plan.trianglesOfMesh.assign(scene.mNumMeshes, 0);
  for (const FaceCount& count : counts) {
    for (const auto& [m, usable] : count.usableOfMesh) plan.trianglesOfMesh[m] += usable;
    plan.dropped += count.dropped;
    if (!count.box.empty) {
      plan.box.add(count.box.lo);
      plan.box.add(count.box.hi);
    }
  }
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    plan.allUsable.push_back(plan.trianglesOfMesh[m] == scene.mMeshes[m]->mNumFaces);
    plan.triangles += plan.trianglesOfMesh[m];
  }
}

Vec3 toVec3(const aiVector3D& v) {
  return {v.x, v.y, v.z};
}

// A point the scene can hold: one corner that exists, at a finite position.
bool usablePoint(const aiMesh& mesh, const aiFace& face) {
  return face.mNumIndices == 1 && face.mIndices && face.mIndices[0] < mesh.mNumVertices &&
         isFinite(mesh.mVertices[face.mIndices[0]]);
}

// Points count only in a mesh of points alone: assimp's sorting by primitive gives those.
void countPoints(const aiScene& scene, Plan& plan) {
  plan.pointsOfMesh.assign(scene.mNumMeshes, 0);
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    const aiMesh& mesh = *scene.mMeshes[m];
    if (mesh.mPrimitiveTypes != aiPrimitiveType_POINT || !mesh.mFaces || !mesh.mVertices) continue;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
      if (!usablePoint(mesh, mesh.mFaces[f])) continue;
      ++plan.pointsOfMesh[m];
      plan.box.add(toVec3(mesh.mVertices[mesh.mFaces[f].mIndices[0]]));
    }
    plan.points += plan.pointsOfMesh[m];
  }
}

// Writes the points of the plan's point meshes after the triangles, and their batches after
// the triangles' batches. Points have no face to take a normal from: they keep the file's.
void writePoints(const aiScene& scene, const Plan& plan, const Placement& placement,
                 SceneGeometry& g) {
  int64_t v = g.vertexCount - plan.points;
  int32_t i = g.batchCount;
  for (unsigned m : plan.pointMeshes) {
    const aiMesh& mesh = *scene.mMeshes[m];
    const int32_t slot = plan.slotOfMesh[m];
    if (i == g.batchCount || g.batches[i].texture != slot) {
      ++i;
      g.batches[i].first = static_cast<int32_t>(v);
      g.batches[i].texture = slot;
    }
    float* texCoords = reinterpret_cast<float*>(g.texCoords.data());
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
      if (!usablePoint(mesh, mesh.mFaces[f])) continue;
      const unsigned k = mesh.mFaces[f].mIndices[0];
      g.vertices[v] = place(placement, toVec3(mesh.mVertices[k]));
      if (mesh.mNormals) g.normals[v] = normalize(rotate(placement.turn, toVec3(mesh.mNormals[k])));
      g.colors[v] = kWhite;
      texCoords[2 * v] = mesh.mTextureCoords[0] ? mesh.mTextureCoords[0][k].x : 0.0f;
      texCoords[2 * v + 1] = mesh.mTextureCoords[0] ? mesh.mTextureCoords[0][k].y : 0.0f;
      g.textureIds[v] = slot;
      ++v;
    }
    g.batches[i].count += static_cast<int32_t>(plan.pointsOfMesh[m]);
  }
  g.batchCount = i;
  g.pointCount = static_cast<int32_t>(plan.points);
}

void placeVertexRange(const aiScene& scene, const Plan& plan, const Placement& placement,
                      int64_t from, int64_t to, PlacedVertices& out) {
  forEachPiece(out.starts, from, to, [&](size_t k, int64_t first, int64_t last) {
    const aiMesh& mesh = *scene.mMeshes[plan.meshes[k]];
    Vec3* positions = out.positions.data() + out.starts[k];
    Vec3* normals = out.normals.data() + out.starts[k];
    for (int64_t i = first; i < last; ++i)
      positions[i] = place(placement, toVec3(mesh.mVertices[i]));
    if (mesh.mNormals)
      for (int64_t i = first; i < last; ++i)
        normals[i] = normalize(rotate(placement.turn, toVec3(mesh.mNormals[i])));
  });
}

// The face's corners into `idx`, turned so the viewer keeps the side its normals face, and the
// normal of their winding in that order.
Vec3 orderCorners(const aiFace& face, const Vec3* p, const Vec3* n, unsigned (&idx)[3]) {
  for (int k = 0; k < 3; ++k) idx[k] = face.mIndices[k];
  // Clockwise seen from the front, the winding's normal points away from where normals point.
  const Vec3 winding = cross(sub(p[idx[1]], p[idx[0]]), sub(p[idx[2]], p[idx[0]]));
  if (dot(winding, add(add(n[idx[0]], n[idx[1]]), n[idx[2]])) > 0) {
    std::swap(idx[1], idx[2]);
    return sub(Vec3{0, 0, 0}, winding);
  }
  return winding;
}

// Writes one triangle at vertex `v`, turned so the viewer keeps the side its normals face.
void writeTriangle(const aiFace& face, const Vec3* p, const Vec3* n, const aiVector3D* uv,
                   int32_t slot, SceneGeometry& g, int64_t v) {
  unsigned idx[3];
  const Vec3 winding = orderCorners(face, p, n, idx);
  float* texCoords = reinterpret_cast<float*>(g.texCoords.data()) + 2 * v;
  for (int k = 0; k < 3; ++k, ++v) {
    const Vec3 normal = n[idx[k]];
    g.vertices[v] = p[idx[k]];
    // A corner without a normal takes the face's own.
    g.normals[v] = normal.x != 0 || normal.y != 0 || normal.z != 0
                       ? normal
                       : normalize(sub(Vec3{0, 0, 0}, winding));
    g.colors[v] = kWhite;
    texCoords[2 * k] = uv ? uv[idx[k]].x : 0.0f;
    texCoords[2 * k + 1] = uv ? uv[idx[k]].y : 0.0f;
    g.textureIds[v] = slot;
  }
}

// Triangles the faces [from, to) of the plan's meshes give, laid end to end by `faceStarts`.
int64_t trianglesIn(const aiScene& scene, const Plan& plan, const std::vector<int64_t>& faceStarts,
                    int64_t from, int64_t to) {
  int64_t triangles = 0;
  forEachPiece(faceStarts, from, to, [&](size_t k, int64_t first, int64_t last) {
    const aiMesh& mesh = *scene.mMeshes[plan.meshes[k]];
    if (plan.allUsable[plan.meshes[k]]) {
      triangles += last - first;
      return;
    }
    for (int64_t f = first; f < last; ++f) triangles += usableTriangle(mesh, mesh.mFaces[f]);
  });
  return triangles;
}

// Calls visit(face, k, p, n) for each usable triangle of the faces [from, to) of the plan's
// meshes, laid end to end by `faceStarts`, in order: k the mesh's place in plan.meshes, p and n
// its placed positions and normals.
template <class Visit>
void forEachUsableTriangle(const aiScene& scene, const Plan& plan,
                           const std::vector<int64_t>& faceStarts, const PlacedVertices& placed,
                           int64_t from, int64_t to, Visit visit) {
  forEachPiece(faceStarts, from, to, [&](size_t k, int64_t first, int64_t last) {
    const unsigned m = plan.meshes[k];
    const aiMesh& mesh = *scene.mMeshes[m];
    const Vec3* p = placed.positions.data() + placed.starts[k];
    const Vec3* n = placed.normals.data() + placed.starts[k];
    for (int64_t f = first; f < last; ++f)
      if (plan.allUsable[m] || usableTriangle(mesh, mesh.mFaces[f])) visit(mesh.mFaces[f], k, p, n);
  });
}

// Writes the triangles of the faces [from, to), the first at vertex `v`.
void writeFaces(const aiScene& scene, const Plan& plan, const std::vector<int64_t>& faceStarts,
                const PlacedVertices& placed, int64_t from, int64_t to, int64_t v,
                SceneGeometry& g) {
  forEachUsableTriangle(
      scene, plan, faceStarts, placed, from, to,
      [&](const aiFace& face, size_t k, const Vec3* p, const Vec3* n) {
        const unsigned m = plan.meshes[k];
        writeTriangle(face, p, n, scene.mMeshes[m]->mTextureCoords[0], plan.slotOfMesh[m], g, v);
        v += 3;
      });
}

// The meshes are written by slot, so each batch is a run of meshes of one slot: the batches
// buildBatches would find in the written slots.
void writeBatches(const Plan& plan, DrawBatch* batches, int32_t& batchCount) {
  int32_t i = 0, first = 0;
  batches[0].texture = kSentinelSlot;
  for (unsigned m : plan.meshes) {
    const auto count = static_cast<int32_t>(3 * plan.trianglesOfMesh[m]);
    if (batches[i].texture != plan.slotOfMesh[m]) {
      ++i;
      batches[i].first = first;
      batches[i].texture = plan.slotOfMesh[m];
    }
    batches[i].count += count;
    first += count;
  }
  batchCount = i;
}

// Where each part's first triangle goes: after the triangles of the parts before it.
std::vector<int64_t> firstVertexOfParts(const aiScene& scene, const Plan& plan,
                                        const std::vector<int64_t>& faceStarts, int parts) {
  std::vector<int64_t> firstVertex(parts, 0);
  platform::runParts(parts, [&](int part) {
    if (part + 1 < parts)
      firstVertex[part + 1] =
          3 * trianglesIn(scene, plan, faceStarts, partBegin(faceStarts.back(), parts, part),
                          partBegin(faceStarts.back(), parts, part + 1));
  });
  for (int part = 1; part < parts; ++part) firstVertex[part] += firstVertex[part - 1];
  return firstVertex;
}

std::vector<int64_t> faceStartsOf(const aiScene& scene, const Plan& plan) {
  return startsOf(plan.meshes.size(),
                  [&](size_t k) { return scene.mMeshes[plan.meshes[k]]->mNumFaces; });
}

// The corners of one triangle as writeTriangle orders them, as indices into the placed
// vertices from `start`.
void writeCorners(const aiFace& face, const Vec3* p, const Vec3* n, int64_t start,
                  uint32_t* corners) {
  unsigned idx[3];
  orderCorners(face, p, n, idx);
  for (int k = 0; k < 3; ++k) corners[k] = static_cast<uint32_t>(start + idx[k]);
}

void writeCompactFaces(const aiScene& scene, const Plan& plan,
                       const std::vector<int64_t>& faceStarts, const PlacedVertices& placed,
                       int64_t from, int64_t to, int64_t v, CompactScene& c) {
  forEachUsableTriangle(scene, plan, faceStarts, placed, from, to,
                        [&](const aiFace& face, size_t k, const Vec3* p, const Vec3* n) {
                          writeCorners(face, p, n, placed.starts[k], c.corners.data() + v);
                          v += 3;
                        });
}

// The placed vertices' texture coordinates [from, to) into `c`.
void copyTextureCoordinates(const aiScene& scene, const Plan& plan, const PlacedVertices& placed,
                            int64_t from, int64_t to, CompactScene& c) {
  forEachPiece(placed.starts, from, to, [&](size_t k, int64_t first, int64_t last) {
    const aiVector3D* uv = scene.mMeshes[plan.meshes[k]]->mTextureCoords[0];
    const int64_t start = placed.starts[k];
    for (int64_t i = first; i < last; ++i) {
      c.uvs[2 * (start + i)] = uv ? uv[i].x : 0.0f;
      c.uvs[2 * (start + i) + 1] = uv ? uv[i].y : 0.0f;
    }
  });
}

}  // namespace

int partsForScene(const aiScene& scene) {
  int64_t faces = 0;
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) faces += scene.mMeshes[m]->mNumFaces;
  return partsForTriangles(faces);
}

Plan planScene(const aiScene& scene, const ImportOptions& options,
               std::vector<std::string>& warnings, int parts) {
  Plan plan;
  countFaces(scene, parts, plan);
  if (options.points)
    countPoints(scene, plan);
  else
    plan.pointsOfMesh.assign(scene.mNumMeshes, 0);
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    const unsigned material = scene.mMeshes[m]->mMaterialIndex;
    if ((plan.trianglesOfMesh[m] > 0 || plan.pointsOfMesh[m] > 0) &&
        std::find(plan.materials.begin(), plan.materials.end(), material) == plan.materials.end())
      plan.materials.push_back(material);
  }
  std::vector<std::string> names;
  for (unsigned material : plan.materials) names.push_back(materialName(scene, material));
  plan.slotOfMaterial = assignSlots(names, options.rules, warnings);
  plan.slotOfMesh.assign(scene.mNumMeshes, -1);
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    if (plan.trianglesOfMesh[m] == 0 && plan.pointsOfMesh[m] == 0) continue;
    const auto at =
        std::find(plan.materials.begin(), plan.materials.end(), scene.mMeshes[m]->mMaterialIndex);
    plan.slotOfMesh[m] = plan.slotOfMaterial[at - plan.materials.begin()];
    (plan.trianglesOfMesh[m] > 0 ? plan.meshes : plan.pointMeshes).push_back(m);
  }
  const auto bySlot = [&](unsigned a, unsigned b) {
    return plan.slotOfMesh[a] < plan.slotOfMesh[b];
  };
  std::stable_sort(plan.meshes.begin(), plan.meshes.end(), bySlot);
  std::stable_sort(plan.pointMeshes.begin(), plan.pointMeshes.end(), bySlot);
  return plan;
}

bool placeVertices(const aiScene& scene, const Plan& plan, const ImportOptions& options,
                   int parts, PlacedVertices& placed) {
  placed.placement = placeModel(options.up, options.fit, plan.box, kFitSize, options.centre);
  placed.starts = startsOf(plan.meshes.size(),
                           [&](size_t k) { return scene.mMeshes[plan.meshes[k]]->mNumVertices; });
  const auto count = static_cast<size_t>(placed.starts.back());
  if (placed.positions.size() != count || placed.normals.size() != count) {
    placed.positions = ZeroedArray<Vec3>::allocate(count);
    placed.normals = ZeroedArray<Vec3>::allocate(count);
  }
  if (count > 0 && (placed.positions.empty() || placed.normals.empty())) return false;
  platform::runParts(parts, [&](int part) {
    placeVertexRange(scene, plan, placed.placement, partBegin(placed.starts.back(), parts, part),
                     partBegin(placed.starts.back(), parts, part + 1), placed);
  });
  return true;
}

bool anyZeroNormal(const PlacedVertices& placed) {
  for (size_t i = 0; i < placed.normals.size(); ++i) {
    const Vec3& n = placed.normals[i];
    if (n.x == 0 && n.y == 0 && n.z == 0) return true;
  }
  return false;
}

void writeGeometry(const aiScene& scene, const Plan& plan, const PlacedVertices& placed,
                   SceneGeometry& g, int parts) {
  const std::vector<int64_t> faceStarts = faceStartsOf(scene, plan);
  const std::vector<int64_t> firstVertex = firstVertexOfParts(scene, plan, faceStarts, parts);
  platform::runParts(parts, [&](int part) {
    writeFaces(scene, plan, faceStarts, placed, partBegin(faceStarts.back(), parts, part),
               partBegin(faceStarts.back(), parts, part + 1), firstVertex[part], g);
  });
  writeBatches(plan, g.batches.data(), g.batchCount);
  if (plan.points > 0) writePoints(scene, plan, placed.placement, g);
}

void writeCompactScene(const aiScene& scene, const Plan& plan, PlacedVertices& placed,
                       CompactScene& c, int parts) {
  const std::vector<int64_t> faceStarts = faceStartsOf(scene, plan);
  const std::vector<int64_t> firstVertex = firstVertexOfParts(scene, plan, faceStarts, parts);
  platform::runParts(parts, [&](int part) {
    copyTextureCoordinates(scene, plan, placed, partBegin(placed.starts.back(), parts, part),
                           partBegin(placed.starts.back(), parts, part + 1), c);
    writeCompactFaces(scene, plan, faceStarts, placed, partBegin(faceStarts.back(), parts, part),
                      partBegin(faceStarts.back(), parts, part + 1), firstVertex[part], c);
  });
  writeBatches(plan, c.batches.data(), c.batchCount);
  c.positions = std::move(placed.positions);
  c.normals = std::move(placed.normals);
}

bool fillGeometry(const aiScene& scene, const Plan& plan, const ImportOptions& options,
                  SceneGeometry& g, int parts) {
  PlacedVertices placed;
  if (!placeVertices(scene, plan, options, parts, placed)) return false;
  writeGeometry(scene, plan, placed, g, parts);
  return true;
}
