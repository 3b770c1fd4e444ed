#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/frmMain.h"
#include "frame/camera.h"
#include "render/render.h"
#include "tests/gl/offscreen_context.h"

namespace {

// 4x4 matrices in GL's column-major order: element (row r, column c) at [c * 4 + r].
struct Mat4 {
  double m[16] = {};
  double& at(int r, int c) { return m[c * 4 + r]; }
  double at(int r, int c) const { return m[c * 4 + r]; }
};

Mat4 multiply(const Mat4& a, const Mat4& b) {
  Mat4 p;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) p.at(r, c) += a.at(r, k) * b.at(k, c);
  return p;
}

// A symmetric frustum: vertical field of view in degrees, width / height, near and far.
Mat4 perspective(double fovDegrees, double aspect, double zNear, double zFar) {
  const double f = 1.0 / std::tan(fovDegrees * M_PI / 360.0);
  Mat4 p;
  p.at(0, 0) = f / aspect;
  p.at(1, 1) = f;
  p.at(2, 2) = (zFar + zNear) / (zNear - zFar);
  p.at(2, 3) = 2.0 * zFar * zNear / (zNear - zFar);
  p.at(3, 2) = -1.0;
  return p;
}

struct V3 {
  double x, y, z;
};
V3 minus(V3 a, V3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 cross(V3 a, V3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(V3 a, V3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 unit(V3 v) {
  const double n = std::sqrt(dot(v, v));
  return {v.x / n, v.y / n, v.z / n};
}

// The rigid view that puts `eye` at the origin looking towards `centre` with `up` upwards.
Mat4 lookAt(V3 eye, V3 centre, V3 up) {
  const V3 f = unit(minus(centre, eye));
  const V3 s = unit(cross(f, up));
  const V3 u = cross(s, f);
  Mat4 v;
  const V3 rows[3] = {s, u, {-f.x, -f.y, -f.z}};
  for (int r = 0; r < 3; ++r) {
    v.at(r, 0) = rows[r].x;
    v.at(r, 1) = rows[r].y;
    v.at(r, 2) = rows[r].z;
    v.at(r, 3) = -dot(rows[r], eye);
  }
  v.at(3, 3) = 1.0;
  return v;
}

// What the camera should put on the projection matrix: the perspective times its view, with
// the centre one unnormalised step (cos yaw, sin pitch, sin yaw) from the eye.
Mat4 expectedProjection(const CameraState& c, double aspect) {
  const V3 eye = {c.position.x, c.position.y, c.position.z};
  const V3 centre = {eye.x + std::cos(double(c.rotation.y)), eye.y + std::sin(double(c.rotation.x)),
                     eye.z + std::sin(double(c.rotation.y))};
  return multiply(perspective(60.0, aspect, 0.1, 10000.0), lookAt(eye, centre, {0, 1, 0}));
}

Mat4 glMatrix(GLenum which) {
  Mat4 m;
  glGetDoublev(which, m.m);
  return m;
}

void expectMatrixNear(const Mat4& actual, const Mat4& expected) {
  for (int i = 0; i < 16; ++i) {
    // GL keeps matrices in single precision.
    const double tolerance = 2e-6 * std::max(1.0, std::fabs(expected.m[i]));
    EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
  }
}

TEST(CameraView, UpdateCameraPutsPerspectiveAndViewOnTheProjectionMatrix) {
  OffscreenContext ctx(64, 64);
  ASSERT_CONTEXT(ctx);

  struct Case {
    std::string name;
    Vec3 position;
    Vec3 rotation;
    double aspect;
    int key;  // held during the frame, or -1
  };
  const Case cases[] = {
      {"start-up camera walking forward", {-128, 40, 0}, {0, 0, 0}, 312.0 / 213.0, kKeyW},
      {"turned and looking far up", {10, -5, 300}, {1.2f, 2.0f, 0}, 2.0, -1},
      {"looking down to the limit", {-3.5f, 120, -64}, {-1.5f, -0.7f, 0}, 0.5, kKeyLeft},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    frmMain form;
    form.camera.height = kStartHeight;
    form.camera.position = t.position;
    form.camera.rotation = t.rotation;
    form.aspect = t.aspect;
    if (t.key >= 0) form.keys[t.key] = 1;
    form.timing.frameTime = 20;  // a time factor of 2

    // Leave the projection and model-view stacks and the mode in states the step must not keep.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glTranslated(5, 6, 7);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotated(30, 1, 0, 0);
    const Mat4 modelView = glMatrix(GL_MODELVIEW_MATRIX);
    glMatrixMode(GL_TEXTURE);

    const CameraState before = form.camera;
    form.updateCamera();

    // The frame's step happened before the view was loaded, and the view is of the new camera.
    if (t.key == kKeyW) {
      EXPECT_EQ(form.camera.velocity.z, 5.5f);
      EXPECT_EQ(form.camera.position.x, before.position.x + 5.5f);
    }
    if (t.key == kKeyLeft) {
      EXPECT_EQ(form.camera.velocity.y, -0.05f);
    }
    expectMatrixNear(glMatrix(GL_PROJECTION_MATRIX), expectedProjection(form.camera, t.aspect));

    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    expectMatrixNear(glMatrix(GL_MODELVIEW_MATRIX), modelView);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

// The camera's view against GLU given the eye, the centre and the up direction as the walk
// defines them: the driver holds the same floats.
TEST(CameraView, LoadsThePerspectiveAndTheWalksLookAt) {
  OffscreenContext ctx(16, 16);
  ASSERT_CONTEXT(ctx);
  struct Case {
    Vec3 position;
    Vec3 rotation;
    double aspect;
  };
  const Case cases[] = {
      {{-128, 40, 0}, {0, 0, 0}, 312.0 / 213.0},
      {{10, -5, 300}, {1.2f, 2.0f, 0}, 2.0},
      {{-3.5f, 120, -64}, {-1.5f, -0.7f, 0}, 0.5},
      {{1e4f, 0.25f, -7e3f}, {1.57079637f, -3.9f, 0}, 1.0 / 3.0},
      {{0, 0, 0}, {0.3f, 1.5f, 0}, 0.0},  // before the first resize: no perspective
  };
  for (const Case& t : cases) {
    CameraState c{};
    c.position = t.position;
    c.rotation = t.rotation;
    const double ex = c.position.x, ey = c.position.y, ez = c.position.z;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kFieldOfView, t.aspect, kNearPlane, kFarPlane);
    gluLookAt(ex, ey, ez, ex + std::cos(double(c.rotation.y)), ey + std::sin(double(c.rotation.x)),
              ez + std::sin(double(c.rotation.y)), 0.0, 1.0, 0.0);
    GLfloat byGlu[16], ours[16];
    glGetFloatv(GL_PROJECTION_MATRIX, byGlu);
    glTranslated(3, 4, 5);  // something the load must replace
    loadCameraView(cameraView(c, t.aspect));
    glGetFloatv(GL_PROJECTION_MATRIX, ours);
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(ours[i], byGlu[i]) << "aspect " << t.aspect << ", element " << i;

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kFieldOfView, t.aspect, kNearPlane, kFarPlane);
    glGetFloatv(GL_PROJECTION_MATRIX, byGlu);
    glTranslated(3, 4, 5);
    applyViewport(16, 16, windowPerspective(t.aspect));
    glGetFloatv(GL_PROJECTION_MATRIX, ours);
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(ours[i], byGlu[i]) << "perspective alone, aspect " << t.aspect << ", element " << i;
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
