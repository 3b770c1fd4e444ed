// The progress panel: a model being opened beside the frame loop, over the scene still shown.
#pragma once

#include <string>

#include "render/text_panel.h"

inline constexpr const char* kProgressVerb = "Opening ";
// The panel's shape in pixels, beside the margin, padding, line and shade of every text panel;
// it sits in the middle of the window.
inline constexpr int kProgressWidest = 320;  // the panel's width where the window allows
inline constexpr int kProgressBarGap = 4;    // between the text and the bar
inline constexpr int kProgressBarHeight = 8;

// Pixels from the top-left corner; right and bottom excluded.
struct ProgressBox {
  int left, top, right, bottom;              // the panel
  int baseline;                              // of its line of text
  int barLeft, barTop, barRight, barBottom;  // the bar's frame
  int filledRight;                           // the done part runs from barLeft to here
};

// The panel in a viewport of width x height pixels, with `percent` of the bar done (below 0:
// not known yet, nothing done).
ProgressBox progressBox(int viewportWidth, int viewportHeight, int percent);

// The panel's line: "Opening NAME  37 %" (no percent while it is not known), the name shown
// with '?' for what the font has no glyph for and cut at the front behind "..." so that the
// line is at most `maxWidth` pixels as `width` measures text.
std::string progressLine(const std::string& name, int percent, int maxWidth,
                         int (*width)(const char*));

// Draws the panel for `name` at `percent` in GLUT's 10-point Helvetica, unlit, filled and
// unculled whatever the scene set; leaves every matrix and all GL state as it found them.
// The font must be ready (platform::initBitmapFont or initBitmapFontWithoutDisplay).
void drawProgress(const std::string& name, int percent);
