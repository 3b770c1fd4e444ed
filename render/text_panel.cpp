#include "render/text_panel.h"

#include <GL/gl.h>

#include <algorithm>

#include "platform/bitmap_font.h"

namespace {

constexpr int kBaselineAboveLineBottom = 3;  // room for descenders under each line's baseline

int textWidth(const std::string& text) {
  return platform::bitmapLength(text.c_str());
}

void drawText(int x, int baseline, const std::string& text) {
  // Pixel centres, so the glyphs land on whole pixels.
  glRasterPos2f(x + 0.5f, baseline + 0.5f);
  for (const char c : text) platform::bitmapCharacter(static_cast<unsigned char>(c));
}

// A pixel grid over the viewport, y growing downwards, on both matrix stacks.
void pushPixelMatrices(const GLint (&viewport)[4]) {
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

PanelBox panelBox(int leftWidth, int rightWidth, int rows, PanelCorner corner, int viewWidth) {
  const int gap = rightWidth > 0 ? kPanelColumnGap : 0;
  const int width = 2 * kPanelPadding + leftWidth + gap + rightWidth;
  PanelBox box;
  // A panel wider than the view starts at its left margin, so its text starts where it can be
  // read.
  box.left = corner == PanelCorner::kTopLeft
                 ? kPanelMargin
                 : std::max(kPanelMargin, viewWidth - kPanelMargin - width);
  box.top = kPanelMargin;
  box.right = box.left + width;
  box.rightColumn = box.left + kPanelPadding + leftWidth + gap;
  box.bottom = box.top + 2 * kPanelPadding + rows * kPanelLineHeight;
  return box;
}

int panelRowsThatFit(int viewHeight) {
  return std::max(1, (viewHeight - 2 * kPanelMargin - 2 * kPanelPadding) / kPanelLineHeight);
}

void drawPanel(const std::vector<PanelRow>& rows, PanelCorner corner) {
  int leftWidth = 0, rightWidth = 0;
  for (const PanelRow& row : rows) {
    leftWidth = std::max(leftWidth, textWidth(row.left));
    rightWidth = std::max(rightWidth, textWidth(row.right));
  }
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  const PanelBox box =
      panelBox(leftWidth, rightWidth, static_cast<int>(rows.size()), corner, viewport[2]);

  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_POLYGON_BIT | GL_CURRENT_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_COLOR_MATERIAL);  // the panel's colours must not become the scene's material
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  pushPixelMatrices(viewport);

  glColor4f(0.0f, 0.0f, 0.0f, kPanelShade);
  glRectf(box.left, box.top, box.right, box.bottom);
  glColor3f(1.0f, 1.0f, 1.0f);
  int baseline = box.top + kPanelPadding + kPanelLineHeight - kBaselineAboveLineBottom;
  for (const PanelRow& row : rows) {
    drawText(box.left + kPanelPadding, baseline, row.left);
    if (!row.right.empty()) drawText(box.rightColumn, baseline, row.right);
    baseline += kPanelLineHeight;
  }

  popPixelMatrices();
  glPopAttrib();
}
