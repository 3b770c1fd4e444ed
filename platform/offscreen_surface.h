// A GL context with no display: it draws into a framebuffer of its own, for pictures written
// straight to a file.
#pragma once

#include <string>

namespace platform {

struct OffscreenSurface;

// Makes a compatibility-profile GL context current on a width x height framebuffer (RGBA8
// colour, 24-bit depth, 8-bit stencil) with the viewport set to it. Needs no window system.
// Null with the reason in `failure` when no such context can be had.
OffscreenSurface* createOffscreenSurface(int width, int height, std::string& failure);
// Makes the surface's context current again, or with `current` false releases it.
bool makeOffscreenCurrent(OffscreenSurface* surface, bool current);
// Releases the context and its framebuffer; null does nothing.
void destroyOffscreenSurface(OffscreenSurface* surface);

// Keeps the GL driver from writing its caches of compiled shaders to disk in contexts made
// after this call: for a run that must write no file but its picture.
void keepDriverCachesInMemory();

}  // namespace platform
