// The program's icon, drawn from the same shapes as dist/texcoord-viewer.svg: a brick house with
// a tiled roof on grass under a blue sky.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/window.h"

// The window class desktops match to the desktop entry (its StartupWMClass).
inline constexpr const char* kWindowClass = "texcoord-viewer";

// The sizes the window icon comes in, in pixels a side.
inline constexpr int kIconSizes[] = {16, 32, 48, 64};

// The icon at `size` x `size` pixels: RGBA, 4 bytes a pixel, top row first; edges antialiased.
std::vector<uint8_t> iconPixels(int size);

// The icon in every size of kIconSizes, as iconPixels drew it when the program was built.
std::vector<platform::IconImage> viewerIcons();
