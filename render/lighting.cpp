#include "render/lighting.h"

#include <GL/gl.h>

void setUpLight() {
  const GLfloat white[] = {1.0f, 1.0f, 1.0f, 1.0f};
  const GLfloat ambient[] = {kAmbientLight, kAmbientLight, kAmbientLight, 1.0f};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  // A face turned to the light shows its texture as bright as unlit.
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
  glEnable(GL_NORMALIZE);
  glEnable(GL_LIGHT0);
}

void placeLight(const Vec3& towardsLight, GlCalls& gl) {
  // The view sits on the projection matrix, so lighting happens in world coordinates.
  const GLfloat direction[] = {towardsLight.x, towardsLight.y, towardsLight.z, 0.0f};
  gl.pushMatrix();
  gl.loadIdentity();
  gl.lightfv(GL_LIGHT0, GL_POSITION, direction, 4);
  gl.popMatrix();
}

void placeLight(const Vec3& towardsLight) {
  GlCalls gl;
  placeLight(towardsLight, gl);
}
