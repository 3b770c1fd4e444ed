/*
 * Builds the statistics panel's rows, top to bottom, from a scene's counts and batches. The scene
 * is only read, and the caller's textureSize is asked once for each batch listed. Batches are
 * numbered from 1 here, so both loops run up to and including batchCount.
 */
#include "app/statistics.h"

#include <algorithm>
#include <string>

#include "render/views.h"

namespace {

std::string millis(int64_t ms) {
  return ms < 0 ? "-" : std::to_string(ms) + " ms";
}

}  // namespace

std::vector<PanelRow> statisticsRows(const SceneGeometry& scene,
                                     const std::function<TextureSize(int32_t slot)>& textureSize,
                                     bool batchColours, int64_t importMs, int64_t firstFrameMs) {
  const int32_t points = scene.pointCount;
  std::vector<int32_t> slots;
  for (int32_t k = 1; k <= scene.batchCount; ++k) slots.push_back(scene.batches[k].texture);
  // std::unique drops only equal neighbours, so the slots are sorted first: 3, 1, 3 becomes 1, 3,
  // 3 and counts as 2 materials.
  std::sort(slots.begin(), slots.end());
  const auto materials = std::unique(slots.begin(), slots.end()) - slots.begin();
  // Points share the vertex count but form no triangles, so they come off before the division: 310
  // vertices with 10 points make 100 triangles.
  std::vector<PanelRow> rows = {
      {"vertices", std::to_string(scene.vertexCount)},
      {"triangles", std::to_string((scene.vertexCount - points) / 3)},
      {"points", std::to_string(points)},
      {"materials", std::to_string(materials)},
      {"draw batches", std::to_string(scene.batchCount) + " glDrawArrays a frame"},
  };
  for (int32_t k = 1; k <= scene.batchCount && k <= kListedBatches; ++k) {
    const DrawBatch& b = scene.batches[k];
    const TextureSize size = textureSize(b.texture);
    std::string what = std::string(isPointBatch(scene, k) ? "points" : "triangles") + ", first " +
                       std::to_string(b.first) + ", count " + std::to_string(b.count) +
                       ", slot " + std::to_string(b.texture) + " (" + std::to_string(size.width) +
                       "x" + std::to_string(size.height) + ")";
    if (batchColours) what += ", " + batchColorName(k);
    rows.push_back({"  batch " + std::to_string(k), what});
  }
  // With 15 batches, 12 are listed and this row says "3 more".
  if (scene.batchCount > kListedBatches)
    rows.push_back({"  ...", std::to_string(scene.batchCount - kListedBatches) + " more"});
  rows.push_back({"import", millis(importMs)});
  rows.push_back({"first frame", millis(firstFrameMs)});
  return rows;
}
