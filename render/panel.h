// What the panels drawn over the finished scene share: their GL state and a pixel grid.
#pragma once

// Saves the state and both matrices, then sets what a panel draws with: unlit, untextured,
// filled, unculled, no depth test, blending by source alpha, and a grid of the viewport's
// pixels with (0, 0) at the top-left corner and y growing downwards.
void beginPanel();
// Restores what beginPanel saved; the model-view matrix is left current.
void endPanel();

// A filled rectangle in the current colour; right and bottom excluded.
void drawPanelRect(int left, int top, int right, int bottom);
// `text` in GLUT's 10-point Helvetica with its baseline at `baseline`, starting at x.
void drawPanelText(int x, int baseline, const char* text);
