// The matrices a view is drawn with, as plain column-major arrays GL can load.
#pragma once

#include "scene/types.h"

// A point or direction in double: a model far from the origin keeps its shape only so.
struct Vec3d {
  double x, y, z;
};

// Column-major, as glLoadMatrixd takes it.
struct Matrix4 {
  double m[16];
};

// A perspective and a view; both go onto the projection matrix, the view last.
struct ViewMatrices {
  Matrix4 projection;
  Matrix4 view;
};

// What gluPerspective builds: `fovY` degrees vertically, `aspect` width / height.
Matrix4 perspectiveMatrix(double fovY, double aspect, double zNear, double zFar);

// What gluLookAt builds: the eye at `eye` looking at `centre`, `up` towards the top.
Matrix4 lookAtMatrix(Vec3d eye, Vec3d centre, Vec3d up);

// `m` applied to the point `p` (w = 1), divided by w: where it lands in clip space.
Vec3d transformPoint(const Matrix4& m, Vec3d p);

// a x b, for a view applied after a projection.
Matrix4 multiply(const Matrix4& a, const Matrix4& b);
