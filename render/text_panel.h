// A panel of text over the scene: one or two columns on a dark translucent box, in GLUT's
// 10-point Helvetica, at a corner of the view.
#pragma once

#include <string>
#include <vector>

struct PanelRow {
  std::string left;
  std::string right;  // empty for a row of one column
};

enum class PanelCorner { kTopLeft, kTopRight };

// The panel's layout in pixels from the window's top-left corner.
inline constexpr int kPanelMargin = 8;   // from the window's edges to the panel
inline constexpr int kPanelPadding = 5;  // from the panel's edges to the text
inline constexpr int kPanelLineHeight = 12;
inline constexpr int kPanelColumnGap = 12;   // between the two columns
inline constexpr float kPanelShade = 0.65f;  // the panel's opacity over the scene

struct PanelBox {
  int left, top, right, bottom;  // pixels from the top-left corner, right and bottom excluded
  int rightColumn;               // where the second column of text starts
};

// The box around `rows` rows whose columns are `leftWidth` and `rightWidth` pixels wide, at
// `corner` of a view `viewWidth` pixels wide.
PanelBox panelBox(int leftWidth, int rightWidth, int rows, PanelCorner corner, int viewWidth);

// How many rows a panel can show in a view `viewHeight` pixels high (at least one).
int panelRowsThatFit(int viewHeight);

// Draws the panel, unlit, filled and unculled whatever the scene set; leaves every matrix and
// all GL state as it found them. The font must be ready (platform::initBitmapFont or
// initBitmapFontWithoutDisplay).
void drawPanel(const std::vector<PanelRow>& rows, PanelCorner corner);
