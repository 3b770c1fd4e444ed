// Draws the scene batch by batch from the client-side vertex arrays.
#pragma once

#include <cstdint>

#include "render/gl_calls.h"
#include "render/views.h"
#include "scene/geometry.h"
#include "scene/types.h"

// The size of level 0 of GL texture `name`; 0 x 0 for none.
void textureSize(int32_t name, int& width, int& height);

// GL texture name for a batch's slot: 0 (no texture) for a slot outside the table.
int32_t textureForSlot(const int32_t (&textures)[kTextureSlots], int32_t slot);

// Enables the four client arrays and points them at the scene's positions, normals, colours
// (red, green, blue of each) and texture coordinates (u, v of each), from element 0.
void pointAtSceneArrays(const SceneGeometry& scene, GlCalls& gl);
void pointAtSceneArrays(const SceneGeometry& scene);

// How the batches are drawn: the look, the views' own textures, and the size of points in
// pixels.
struct SceneStyle {
  SceneLook look = SceneLook::Textured;
  ViewTextures viewTextures{};
  float pointSize = 1.0f;
};

// Clears, resets the model-view matrix and issues one glDrawArrays per batch: triangles, and
// for the batches of points GL_POINTS. Each call is made through `gl` so it can be listed.
// Every other piece of GL state it uses (the texture unit, the client arrays) is as it was on
// return.
void drawScene(const SceneGeometry& scene, const int32_t (&textures)[kTextureSlots],
               const SceneStyle& style, GlCalls& gl);
// The scene as it is meant to look, its calls not listed.
void drawScene(const SceneGeometry& scene, const int32_t (&textures)[kTextureSlots]);
