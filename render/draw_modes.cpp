#include "render/draw_modes.h"

#include <GL/gl.h>

void applyDrawModes(bool lighting, bool wireframe) {
  if (lighting)
    glEnable(GL_LIGHTING);
  else
    glDisable(GL_LIGHTING);
  glPolygonMode(GL_FRONT_AND_BACK, wireframe ? GL_LINE : GL_FILL);
}
