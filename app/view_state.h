// What a picture of the scene depends on besides the scene and the camera. The menu, the keys
// and the command line write it; every frame is drawn from it, in the window and offscreen.
#pragma once

// How the camera is steered.
enum class CameraMode {
  kWalk,  // first person with inertia, from the keys and the mouse
};

struct ViewState {
  bool lighting = false;   // GL lighting with the scene's one light; the menu's "&Lighting"
  bool wireframe = false;  // faces drawn as lines; the menu's "Wireframe"
  CameraMode cameraMode = CameraMode::kWalk;
  bool readoutShown = true;  // the frame-rate read-out in the bottom-right corner
  bool helpShown = false;    // the panel of keys over the scene, H and F1
  bool transparentBackground = false;  // pictures: alpha 0 wherever nothing was drawn
};
