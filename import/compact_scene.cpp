#include "import/compact_scene.h"

#include <vector>

#include "import/parallel_parts.h"
#include "platform/cores.h"

namespace {

constexpr Color4 kWhite = {1.0f, 1.0f, 1.0f, 1.0f};

int partsForVertices(int32_t vertexCount) {
  return partsForTriangles(vertexCount / 3);
}

}  // namespace

CompactScene allocateCompactScene(int64_t uniqueCount, int32_t vertexCount) {
  CompactScene c;
  if (uniqueCount <= 0 || vertexCount <= 0) return c;
  const auto unique = static_cast<size_t>(uniqueCount);
  c.positions = ZeroedArray<Vec3>::allocate(unique);
  c.normals = ZeroedArray<Vec3>::allocate(unique);
  c.uvs = ZeroedArray<float>::allocate(2 * unique);
  c.corners = ZeroedArray<uint32_t>::allocate(static_cast<size_t>(vertexCount));
  c.batches = ZeroedArray<DrawBatch>::allocate(batchCapacity(vertexCount));
  if (c.positions.empty() || c.normals.empty() || c.uvs.empty() || c.corners.empty() ||
      c.batches.empty())
    return CompactScene{};
  c.uniqueCount = uniqueCount;
  c.vertexCount = vertexCount;
  return c;
}

CompactArrays arraysOf(const CompactScene& scene) {
  return {scene.positions.data(), scene.normals.data(),  scene.uvs.data(),
          scene.uniqueCount,      scene.corners.data(), scene.vertexCount};
}

std::string layOutCompactScene(const CompactArrays& a, SceneGeometry& g) {
  const int parts = partsForVertices(a.vertexCount);
  float* texCoords = reinterpret_cast<float*>(g.texCoords.data());
  // The first vertex of each part whose corner names no distinct vertex; the part stops there.
  std::vector<int64_t> wrong(parts, -1);
  platform::runParts(parts, [&](int part) {
    const int64_t from = partBegin(a.vertexCount, parts, part);
    const int64_t to = partBegin(a.vertexCount, parts, part + 1);
    for (int64_t v = from; v < to; ++v) {
      const uint32_t c = a.corners[v];
      if (c >= static_cast<uint64_t>(a.uniqueCount)) {
        wrong[part] = v;
        return;
      }
      g.vertices[v] = a.positions[c];
      g.normals[v] = a.normals[c];
      g.colors[v] = kWhite;
      texCoords[2 * v] = a.uvs[2 * static_cast<size_t>(c)];
      texCoords[2 * v + 1] = a.uvs[2 * static_cast<size_t>(c) + 1];
    }
    // The slots of this part's vertices, batch by batch.
    for (int32_t b = 1; b <= g.batchCount; ++b) {
      const DrawBatch& batch = g.batches[b];
      const int64_t first = std::max<int64_t>(from, batch.first);
      const int64_t last = std::min<int64_t>(to, int64_t{batch.first} + batch.count);
      for (int64_t v = first; v < last; ++v) g.textureIds[v] = batch.texture;
    }
  });
  for (int64_t v : wrong)
    if (v >= 0)
      return "vertex " + std::to_string(v) + " is distinct vertex " + std::to_string(a.corners[v]) +
             " of " + std::to_string(a.uniqueCount);
  return {};
}
