// Draws the scene batch by batch from the client-side vertex arrays.
#pragma once

#include <cstdint>

#include "scene/geometry.h"
#include "scene/types.h"

// GL texture name for a batch's slot: 0 (no texture) for a slot outside the table.
int32_t textureForSlot(const int32_t (&textures)[kTextureSlots], int32_t slot);

// Clears, resets the model-view matrix and issues one glDrawArrays per batch: triangles, and
// for the batches of points GL_POINTS of `pointSize` pixels.
void drawScene(const SceneGeometry& scene, const int32_t (&textures)[kTextureSlots],
               float pointSize = 1.0f);
