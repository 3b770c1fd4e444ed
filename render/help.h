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
    {"left / shift drag", "turn, look / move a model"},
    {"wheel", "walk; a model: nearer"},
    {"Home / O", "back to the start / orbit, walk"},
    {"F12", "save the picture as a PNG"},
    {"right button, L, E", "menu: lighting, wireframe"},
    {"H, F1 / I", "this help / statistics"},
    {"F5", "load the scene again"},
    {"B, T, N, C", "batches, uv / checker, normals, calls"},
    {"drop a file", "open a model or scene folder"},
    {"Escape", "quit"},
};

// Draws the panel at the top-left corner (render/text_panel.h gives its layout), unlit, filled
// and unculled whatever the scene set. Leaves every matrix and all GL state as it found them.
// The font must be ready (platform::initBitmapFont or initBitmapFontWithoutDisplay).
void drawHelp();
