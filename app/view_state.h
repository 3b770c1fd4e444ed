// What a picture of the scene depends on besides the scene and the camera. The menu, the keys
// and the command line write it; every frame is drawn from it, in the window and offscreen.
#pragma once

#include "render/views.h"

// How the camera is steered.
enum class CameraMode {
  kWalk,   // first person with inertia, from the keys and the mouse
  kOrbit,  // turned about the scene's centre by the mouse: how a model opens
};

struct ViewState {
  bool lighting = false;   // GL lighting with the scene's one light; the menu's "&Lighting"
  bool wireframe = false;  // faces drawn as lines; the menu's "Wireframe"
  CameraMode cameraMode = CameraMode::kWalk;
  bool readoutShown = true;  // the frame-rate read-out in the bottom-right corner
  bool helpShown = false;    // the panel of keys over the scene, H and F1
  bool transparentBackground = false;  // pictures: alpha 0 wherever nothing was drawn
  // How the arrays are drawn, for a lesson: each off at start
  SceneLook look = SceneLook::Textured;  // B batches; T texture coordinates, then the checker
  bool normalsShown = false;             // N: a line along each vertex's normal
  bool callsShown = false;               // C: the panel of the GL calls of a frame
  bool statisticsShown = false;  // the panel of what a frame draws, I
};
