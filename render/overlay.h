// The frame-rate read-out drawn over the finished scene in the bottom-right corner.
#pragma once

#include <string>

inline constexpr const char* kFpsPrefix = "fps ";
// Where the text starts: this far left of and above the bottom-right corner, in pixels.
inline constexpr float kFpsOffsetLeft = 50.0f;
inline constexpr float kFpsOffsetUp = 10.0f;

// "fps " and the rate in the pattern "#0.0": at least one integer digit, exactly one decimal
// digit, rounded, `decimalPoint` as the separator, no digit grouping.
std::string fpsText(double rate, char decimalPoint);

// Draws fpsText(value, decimalPoint) in GLUT's 10-point Helvetica, unlit and over everything:
// white whether or not lighting is on. Expects the model-view matrix current and leaves it
// current; the matrix stacks, the enables, the colour and the raster position are as they were.
// The font must be ready (platform::initBitmapFont or initBitmapFontWithoutDisplay).
void drawFps(double value, char decimalPoint);
