/*
 * Sizes a box around rows of text and draws both in window pixels, with y growing downwards.
 * drawPanel measures the widest text of each column and passes the widths to panelBox, which is
 * plain arithmetic without GL calls. The box and text are then drawn between beginPanel and
 * endPanel.
 */
#include "render/text_panel.h"

#include <GL/gl.h>

#include <algorithm>

#include "platform/bitmap_font.h"
#include "render/panel.h"

namespace {

constexpr int kBaselineAboveLineBottom = 3;  // room for descenders under each line's baseline

int textWidth(const std::string& text) {
  return platform::bitmapLength(text.c_str());
}

}  // namespace

PanelBox panelBox(int leftWidth, int rightWidth, int rows, PanelCorner corner, int viewWidth) {
  // Without a second column the gap goes too. With columns of 100 and 50 in a 640-pixel view, the
  // width is 172, a top-right box spans 460 to 632 and its second column starts at 577.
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
  // Whole rows only: a height of 600 leaves 574 pixels for text, so 47 rows.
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

  beginPanel();

  glColor4f(0.0f, 0.0f, 0.0f, kPanelShade);
  drawPanelRect(box.left, box.top, box.right, box.bottom);
  glColor3f(1.0f, 1.0f, 1.0f);
  // The first baseline is at 8 + 5 + 12 - 3 = 22.
  int baseline = box.top + kPanelPadding + kPanelLineHeight - kBaselineAboveLineBottom;
  for (const PanelRow& row : rows) {
    drawPanelText(box.left + kPanelPadding, baseline, row.left.c_str());
    if (!row.right.empty()) drawPanelText(box.rightColumn, baseline, row.right.c_str());
    baseline += kPanelLineHeight;
  }

  endPanel();
}
