// Where an imported model stands: its up axis turned onto +Y, and the fit that stands it in
// front of the start camera, facing it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

#include "scene/types.h"

// Which of the file's axes points up; it is turned onto the viewer's +Y.
enum class UpAxis { kPosY, kNegY, kPosZ, kNegZ, kPosX, kNegX };

// "+Y", "-z", "Z" (plus implied), ...; false when the text names no axis.
bool parseUpAxis(const std::string& text, UpAxis& axis);

// A rotation, rows applied to column vectors.
struct Rotation {
  float m[3][3];
};

// Turns `up` onto +Y; with `faceCamera` also turns the model's front (+Z, once upright) towards
// the start camera, which stands on -X looking along +X.
Rotation orientation(UpAxis up, bool faceCamera);

inline Vec3 rotate(const Rotation& r, Vec3 v) {
  return {r.m[0][0] * v.x + r.m[0][1] * v.y + r.m[0][2] * v.z,
          r.m[1][0] * v.x + r.m[1][1] * v.y + r.m[1][2] * v.z,
          r.m[2][0] * v.x + r.m[2][1] * v.y + r.m[2][2] * v.z};
}

// The box around a set of points.
struct Bounds {
  Vec3 lo{0, 0, 0}, hi{0, 0, 0};
  bool empty = true;
  // Inline: it runs for every corner of a model.
  void add(Vec3 p) {
    if (empty) {
      lo = hi = p;
      empty = false;
      return;
    }
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
};

// Where the file's coordinates go: turned, then moved and scaled. In double: a model far from
// the origin and small keeps its shape only so.
struct Placement {
  Rotation turn;
  double scale = 1.0;
  double centre[3] = {0, 0, 0};  // subtracted once turned, before the scale
};

// Turns `up` onto +Y. With `fit` it also turns the front towards the start camera and scales
// and moves the model, whose box in the file's coordinates is `box`, so that its longest side
// is `size`, centred on x = z = 0 and standing on y = 0. Without it, `centre` moves the box's
// centre to the origin and keeps the size.
Placement placeModel(UpAxis up, bool fit, const Bounds& box, float size, bool centre = false);

inline Vec3 place(const Placement& p, Vec3 v) {
  const Vec3 r = rotate(p.turn, v);
  return {static_cast<float>((r.x - p.centre[0]) * p.scale),
          static_cast<float>((r.y - p.centre[1]) * p.scale),
          static_cast<float>((r.z - p.centre[2]) * p.scale)};
}
