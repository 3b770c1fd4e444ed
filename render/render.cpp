#include "render/render.h"

#include <GL/gl.h>

#include "render/lighting.h"

void setFixedState() {
  glClearColor(0.1f, 0.2f, 0.5f, 0.0f);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Front faces keep GL's counter-clockwise winding, so counter-clockwise faces are culled.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_FRONT);
  setUpLight();
}

namespace {

// The identity, then the perspective when it is one: what gluPerspective leaves.
void loadPerspective(const PerspectiveMatrix& perspective) {
  glLoadIdentity();
  if (perspective.valid) glMultMatrixd(perspective.m);
}

}  // namespace

void applyViewport(int width, int height, const PerspectiveMatrix& perspective) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  loadPerspective(perspective);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void loadCameraView(const CameraMatrices& matrices) {
  glMatrixMode(GL_PROJECTION);
  loadPerspective(matrices.perspective);
  glMultMatrixf(matrices.turn);
  glTranslated(matrices.shift[0], matrices.shift[1], matrices.shift[2]);
  glMatrixMode(GL_MODELVIEW);
}
