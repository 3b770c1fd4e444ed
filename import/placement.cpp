#include "import/placement.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// Each axis turned onto +Y by a quarter or half turn, keeping the model right-handed.
constexpr Rotation kUpright[] = {
    {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},    // +Y
    {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}},  // -Y: half turn about X
    {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}},   // +Z: its -Y front becomes +Z
    {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},   // -Z
    {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},   // +X
    {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},   // -X
};
// A quarter turn about Y taking +Z to -X, where the start camera stands.
constexpr Rotation kFaceCamera = {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};

Rotation multiply(const Rotation& a, const Rotation& b) {
  Rotation r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
  return r;
}

}  // namespace

bool parseUpAxis(const std::string& text, UpAxis& axis) {
  std::string t = text;
  if (t.size() == 1) t = "+" + t;
  if (t.size() != 2 || (t[0] != '+' && t[0] != '-')) return false;
  const bool plus = t[0] == '+';
  switch (std::toupper(static_cast<unsigned char>(t[1]))) {
    case 'X':
      axis = plus ? UpAxis::kPosX : UpAxis::kNegX;
      return true;
    case 'Y':
      axis = plus ? UpAxis::kPosY : UpAxis::kNegY;
      return true;
    case 'Z':
      axis = plus ? UpAxis::kPosZ : UpAxis::kNegZ;
      return true;
    default:
      return false;
  }
}

Rotation orientation(UpAxis up, bool faceCamera) {
  const Rotation& upright = kUpright[static_cast<int>(up)];
  return faceCamera ? multiply(kFaceCamera, upright) : upright;
}

Placement placeModel(UpAxis up, bool fit, const Bounds& box, float size, bool centre) {
  Placement p;
  p.turn = orientation(up, fit);
  if ((!fit && !centre) || box.empty) return p;
  // A turn by quarter turns maps the box's corners onto the turned box's corners.
  Bounds turned;
  turned.add(rotate(p.turn, box.lo));
  turned.add(rotate(p.turn, box.hi));
  // In double: a model spanning -3e38 to 3e38 has an extent no float holds.
  const Vec3 lo = turned.lo, hi = turned.hi;
  if (!fit) {
    p.centre[0] = (double{lo.x} + hi.x) / 2;
    p.centre[1] = (double{lo.y} + hi.y) / 2;
    p.centre[2] = (double{lo.z} + hi.z) / 2;
    return p;
  }
  const double extent = std::max({double{hi.x} - lo.x, double{hi.y} - lo.y, double{hi.z} - lo.z});
  p.scale = extent > 0 ? size / extent : 1.0;
  p.centre[0] = (double{lo.x} + hi.x) / 2;
  p.centre[1] = lo.y;
  p.centre[2] = (double{lo.z} + hi.z) / 2;
  return p;
}
