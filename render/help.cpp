#include "render/help.h"

#include <GL/gl.h>

#include <algorithm>

#include "platform/bitmap_font.h"

namespace {

constexpr int kBaselineAboveLineBottom = 3;  // room for descenders under each line's baseline

int textWidth(const char* text) {
  return platform::bitmapLength(text);
}

void drawText(int x, int baseline, const char* text) {
  // Pixel centres, so the glyphs land on whole pixels.
  glRasterPos2f(x + 0.5f, baseline + 0.5f);
  for (const char* c = text; *c; ++c) platform::bitmapCharacter(static_cast<unsigned char>(*c));
}

// A pixel grid over the viewport, y growing downwards, on both matrix stacks.
void pushPixelMatrices() {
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

void popPixelMatrices() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

}  // namespace

HelpBox helpBox(int keysWidth, int actionsWidth) {
  constexpr int lines = sizeof(kHelpLines) / sizeof(kHelpLines[0]);
  HelpBox box;
  box.left = kHelpMargin;
  box.top = kHelpMargin;
  box.actionColumn = box.left + kHelpPadding + keysWidth + kHelpColumnGap;
  box.right = box.actionColumn + actionsWidth + kHelpPadding;
  box.bottom = box.top + 2 * kHelpPadding + lines * kHelpLineHeight;
  return box;
}

void drawHelp() {
  int keysWidth = 0, actionsWidth = 0;
  for (const HelpLine& line : kHelpLines) {
    keysWidth = std::max(keysWidth, textWidth(line.keys));
    actionsWidth = std::max(actionsWidth, textWidth(line.action));
  }
  const HelpBox box = helpBox(keysWidth, actionsWidth);

  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_POLYGON_BIT | GL_CURRENT_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_COLOR_MATERIAL);  // the panel's colours must not become the scene's material
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  pushPixelMatrices();

  glColor4f(0.0f, 0.0f, 0.0f, kHelpShade);
  glRectf(box.left, box.top, box.right, box.bottom);
  glColor3f(1.0f, 1.0f, 1.0f);
  int baseline = box.top + kHelpPadding + kHelpLineHeight - kBaselineAboveLineBottom;
  for (const HelpLine& line : kHelpLines) {
    drawText(box.left + kHelpPadding, baseline, line.keys);
    drawText(box.actionColumn, baseline, line.action);
    baseline += kHelpLineHeight;
  }

  popPixelMatrices();
  glPopAttrib();
}
