/*
 * Sets lighting and polygon mode outright on each call, so state left by earlier drawing does not
 * matter.
 */
#include "render/draw_modes.h"

#include <GL/gl.h>

void applyDrawModes(bool lighting, bool wireframe, GlCalls& gl) {
  if (lighting)
    gl.enable(GL_LIGHTING);
  else
    gl.disable(GL_LIGHTING);
  gl.polygonMode(GL_FRONT_AND_BACK, wireframe ? GL_LINE : GL_FILL);
}

void applyDrawModes(bool lighting, bool wireframe) {
  GlCalls gl;
  applyDrawModes(lighting, wireframe, gl);
}
