/*
 * Brackets overlay drawing: beginPanel pushes the attributes and both matrices, the draw functions
 * then work in viewport pixels, and endPanel pops it all, so the two calls must come in pairs.
 */
#include "render/panel.h"

#include <GL/gl.h>

#include "platform/bitmap_font.h"

void beginPanel() {
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_POLYGON_BIT | GL_CURRENT_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_COLOR_MATERIAL);  // the panel's colours must not become the scene's material
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  // With y pointing down, glRectf's corners run clockwise on screen, which GL's default culling
  // would drop.
  glDisable(GL_CULL_FACE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, viewport[2], viewport[3], 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

void endPanel() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
}

void drawPanelRect(int left, int top, int right, int bottom) {
  glRectf(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
          static_cast<float>(bottom));
}

// glRasterPos2f latches the current colour, so set the colour before calling this.
void drawPanelText(int x, int baseline, const char* text) {
  // Pixel centres, so the glyphs land on whole pixels.
  glRasterPos2f(x + 0.5f, baseline + 0.5f);
  for (const char* c = text; *c; ++c) platform::bitmapCharacter(static_cast<unsigned char>(*c));
}
