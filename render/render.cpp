/*
 * Puts the run's constant state, the viewport and the camera onto the current GL context; both
 * projection setters load the identity first, because the calls after it multiply the current
 * matrix and would otherwise pile up from call to call.
 */
#include "render/render.h"

#include <GL/gl.h>
#include <GL/glu.h>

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

void applyViewport(int width, int height, const Perspective& perspective) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(perspective.fovY, perspective.aspect, perspective.zNear, perspective.zFar);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void loadCameraView(const CameraView& view, GlCalls& gl) {
  const Perspective& p = view.perspective;
  gl.matrixMode(GL_PROJECTION);
  gl.loadIdentity();
  gl.perspective(p.fovY, p.aspect, p.zNear, p.zFar);
  // The view is multiplied onto the projection matrix because drawScene resets the model-view
  // matrix, which would wipe it out there.
  gl.lookAt(view.lookAt.eye, view.lookAt.centre, view.lookAt.up);
  gl.matrixMode(GL_MODELVIEW);
}

void loadCameraView(const CameraView& view) {
  GlCalls gl;
  loadCameraView(view, gl);
}
