// The help panel: every key and mouse action, over the scene in the top-left corner.
// A new binding gets its line here.
#pragma once

struct HelpLine {
  const char* keys;
  const char* action;
};

inline constexpr HelpLine kHelpLines[] = {
    {"Up, W / Down, S", "walk forward / back"},
    {"Left, A / Right, D", "turn left / right"},
    {"Q / Z", "look up / down"},
    {"keypad - / +", "eye up / down"},
    {"left drag", "turn and look"},
    {"wheel", "walk forward / back"},
    {"Home", "back to the start"},
    {"F12", "save the picture as a PNG"},
    {"right button", "menu: lighting, wireframe"},
    {"H, F1", "show / hide this help"},
    {"F5", "load the scene again"},
    {"B", "each draw batch in a colour"},
    {"T", "texture coordinates, checker, off"},
    {"N", "normals as lines"},
    {"C", "the GL calls of a frame"},
    {"drop a file", "open a model or scene folder"},
    {"Escape", "quit"},
};

// The panel's place in pixels from the window's top-left corner.
inline constexpr int kHelpMargin = 8;   // from the window's edges to the panel
inline constexpr int kHelpPadding = 5;  // from the panel's edges to the text
inline constexpr int kHelpLineHeight = 12;
inline constexpr int kHelpColumnGap = 12;   // between the keys and what they do
inline constexpr float kHelpShade = 0.65f;  // the panel's opacity over the scene

struct HelpBox {
  int left, top, right, bottom;  // pixels from the top-left corner, right and bottom excluded
  int actionColumn;              // where the second column of text starts
};

// The panel around text whose key column is `keysWidth` and action column `actionsWidth`
// pixels wide.
HelpBox helpBox(int keysWidth, int actionsWidth);

// Draws the panel in GLUT's 10-point Helvetica on a dark translucent box, unlit, filled and
// unculled whatever the scene set. Leaves every matrix and all GL state as it found them.
// The font must be ready (platform::initBitmapFont or initBitmapFontWithoutDisplay).
void drawHelp();
