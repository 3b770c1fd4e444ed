// Plain records shared by the scene, the renderer and the camera.
#pragma once

#include <cstdint>

struct Vec3 {
  float x, y, z;
};

struct Color4 {
  float r, g, b, a;
};

// A run of consecutive vertices drawn with one texture and one glDrawArrays call.
struct DrawBatch {
  int32_t first;    // index of the first vertex
  int32_t count;    // number of vertices
  int32_t texture;  // slot in the texture table
};

// Their layout is the layout of the files and of GL's client arrays.
static_assert(sizeof(Vec3) == 12);
static_assert(sizeof(Color4) == 16);
static_assert(sizeof(DrawBatch) == 12);

// The texture table has one slot per byte value.
constexpr int kTextureSlots = 256;
