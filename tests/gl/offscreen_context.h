// A real Mesa GL context with no window: EGL surfaceless, drawing into a framebuffer object.
#pragma once

#include <GL/gl.h>

#include <array>
#include <string>

#include "platform/offscreen_surface.h"
#include "tests/support/image_file.h"

class OffscreenContext {
 public:
  // Makes a compatibility-profile context current with a width x height RGBA8 colour buffer
  // and a 24/8 depth-stencil buffer bound, and the viewport set to it.
  OffscreenContext(int width, int height);
  ~OffscreenContext();
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;

  bool ok() const { return ok_; }
  const std::string& failure() const { return failure_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // The colour buffer, top row first.
  RgbImage readPixels() const;

 private:
  bool ok_ = false;
  std::string failure_;
  int width_, height_;
  platform::OffscreenSurface* surface_ = nullptr;
};

// For a test body: skips nothing; a context that cannot be made fails the test loudly.
#define ASSERT_CONTEXT(ctx) ASSERT_TRUE((ctx).ok()) << (ctx).failure()

// A matrix or an integer of GL state, read back for comparison.
using GlMatrix = std::array<GLfloat, 16>;
inline GlMatrix currentMatrix(GLenum which) {
  GlMatrix m;
  glGetFloatv(which, m.data());
  return m;
}
inline GLint currentInteger(GLenum which) {
  GLint v = 0;
  glGetIntegerv(which, &v);
  return v;
}

// Matrices a scene may leave behind: a perspective, and a model-view moved off the identity;
// the model-view matrix is left current.
inline void loadSomeSceneMatrices() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-0.1, 0.1, -0.075, 0.075, 0.1, 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(5.0f, 1.0f, -3.0f);
}
