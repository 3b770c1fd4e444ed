// The render layer: every GL call of the program but the context's own (platform/) is made in
// render/. This header sets what a frame is drawn with.
//
// The GL state rule: the state a frame is drawn with (the fixed state, the viewport, the
// camera's matrices here, lighting and wireframe in draw_modes.h) is set by those setters and
// by nothing else. Every other step (the scene, the read-out, the help panel, a texture upload,
// a read-back) saves what it changes and restores it before it returns: GL state is borrowed,
// never left behind.
#pragma once

#include "frame/camera.h"
#include "render/gl_calls.h"

// The state that holds for the whole run: clear colour, smooth shading, the depth test,
// culling of counter-clockwise faces and the light (GL_LIGHTING itself stays off).
void setFixedState();

// The viewport of width x height pixels and a fresh `perspective` on the projection matrix;
// leaves the model-view matrix current and the identity.
void applyViewport(int width, int height, const Perspective& perspective);

// Loads the frame's projection and view onto the projection matrix with gluPerspective and
// gluLookAt, then selects the model-view matrix; each call made through `gl`.
void loadCameraView(const CameraView& view, GlCalls& gl);
void loadCameraView(const CameraView& view);
