// Small vector arithmetic for the code that builds and checks geometry: the importer and the
// tools.
#pragma once

#include <cmath>

#include "scene/types.h"

inline Vec3 add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Zero stays zero: a degenerate face gets no direction rather than NaN.
inline Vec3 normalize(Vec3 v) {
  const float len = std::sqrt(dot(v, v));
  if (!(len > 0.0f)) return {0, 0, 0};
  return {v.x / len, v.y / len, v.z / len};
}
