// The statistics panel: what a frame draws, batch by batch, and how long the scene took.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "render/text_panel.h"
#include "scene/geometry.h"

// The batches listed one by one; the rest are counted.
inline constexpr int32_t kListedBatches = 12;

struct TextureSize {
  int width = 0, height = 0;
};

// The panel's rows for `scene`: its counts, then each batch as glDrawArrays takes it (first
// vertex and count) with its texture slot and that texture's size, and its palette colour when
// `batchColours`; then the import and first-frame times (negative: not known).
std::vector<PanelRow> statisticsRows(const SceneGeometry& scene,
                                     const std::function<TextureSize(int32_t slot)>& textureSize,
                                     bool batchColours, int64_t importMs, int64_t firstFrameMs);
