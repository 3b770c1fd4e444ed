/*
 * Builds projection and view matrices in double and carries points through them. Element (row,
 * col) sits at m[col * 4 + row] throughout, so multiply's result can go straight to
 * transformPoint.
 */
#include "frame/view_matrix.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

Vec3d normalized(Vec3d v) {
  const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return l > 0 ? Vec3d{v.x / l, v.y / l, v.z / l} : v;
}

Vec3d crossed(Vec3d a, Vec3d b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

Matrix4 perspectiveMatrix(double fovY, double aspect, double zNear, double zFar) {
  // Half the vertical angle, in radians: 60 degrees gives tan 30 and f about 1.732.
  const double f = 1.0 / std::tan(fovY * kPi / 360.0);
  const double depth = zNear - zFar;
  Matrix4 p{};
  p.m[0] = f / aspect;
  p.m[5] = f;
  p.m[10] = (zFar + zNear) / depth;
  p.m[11] = -1.0;
  p.m[14] = 2.0 * zFar * zNear / depth;
  return p;
}

Matrix4 lookAtMatrix(Vec3d eye, Vec3d centre, Vec3d up) {
  const Vec3d f = normalized({centre.x - eye.x, centre.y - eye.y, centre.z - eye.z});
  const Vec3d s = normalized(crossed(f, up));
  // Unit length already, since s and f are perpendicular unit vectors; an up parallel to f leaves
  // s and u zero.
  const Vec3d u = crossed(s, f);
  Matrix4 v{};
  v.m[0] = s.x, v.m[4] = s.y, v.m[8] = s.z;
  v.m[1] = u.x, v.m[5] = u.y, v.m[9] = u.z;
  v.m[2] = -f.x, v.m[6] = -f.y, v.m[10] = -f.z;
  // The rotation applied to -eye, so the eye itself lands on the origin.
  v.m[12] = -(s.x * eye.x + s.y * eye.y + s.z * eye.z);
  v.m[13] = -(u.x * eye.x + u.y * eye.y + u.z * eye.z);
  v.m[14] = f.x * eye.x + f.y * eye.y + f.z * eye.z;
  v.m[15] = 1.0;
  return v;
}

Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 r{};
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row)
      for (int k = 0; k < 4; ++k) r.m[col * 4 + row] += a.m[k * 4 + row] * b.m[col * 4 + k];
  return r;
}

Vec3d transformPoint(const Matrix4& m, Vec3d p) {
  const double x = m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12];
  const double y = m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13];
  const double z = m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14];
  const double w = m.m[3] * p.x + m.m[7] * p.y + m.m[11] * p.z + m.m[15];
  // Under perspectiveMatrix w is the depth in front of the eye, so a point level with the eye
  // divides by 0.
  return {x / w, y / w, z / w};
}
