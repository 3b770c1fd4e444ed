// How the scene's faces are drawn: lit or unlit, filled or as lines. The view state chooses,
// and every frame applies the choice before the scene is drawn.
#pragma once

#include "render/gl_calls.h"

// Switches GL_LIGHTING, and the polygon mode of both faces between lines and fill.
void applyDrawModes(bool lighting, bool wireframe, GlCalls& gl);
void applyDrawModes(bool lighting, bool wireframe);
