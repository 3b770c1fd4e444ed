// Handlers that change how the scene is shown: window size, the mouse and the right-click menu.
#include "app/frmMain.h"
#include "app/view.h"
#include "render/draw_modes.h"

namespace {
constexpr int kLeftButton = 1, kRightButton = 2, kMiddleButton = 4;
constexpr int kShiftDown = 1;
}  // namespace

void frmMain::resize() {
  int width = 0, height = 0;
  backend->clientSize(window, width, height);
  applyClientSize(width, height, backend->isMinimized(window));
}

void frmMain::applyClientSize(int width, int height, bool minimized) {
  const auto client = clientView(width, height, minimized);
  if (!client) return;
  aspect = client->aspect;
  viewportHeight = client->viewportHeight;
  applyClientView(*client);
  // A model not yet moved stays framed in the new shape of the window.
  if (modelShown && orbitFramed && view.cameraMode == CameraMode::kOrbit)
    orbit = frameModel(sphere, aspect);
}

void frmMain::mouseDown(int button, int shift, int x, int y) {
  if (button != kLeftButton && button != kMiddleButton) return;
  // The walk turns with the left button alone; the orbit pans with the middle or shift-left.
  panning = button == kMiddleButton || (shift & kShiftDown) != 0;
  if (button == kMiddleButton && view.cameraMode != CameraMode::kOrbit) return;
  dragging = true;
  dragLastX = x;
  dragLastY = y;
}

void frmMain::mouseMove(int x, int y) {
  if (!dragging) return;
  const int dx = x - dragLastX, dy = y - dragLastY;
  dragLastX = x;
  dragLastY = y;
  if (view.cameraMode != CameraMode::kOrbit) {
    mouse.dragX += dx;
    mouse.dragY += dy;
  } else if (panning) {
    orbitInput.panX += dx;
    orbitInput.panY += dy;
  } else {
    orbitInput.turnX += dx;
    orbitInput.turnY += dy;
  }
}

void frmMain::mouseUp(int button, int, int x, int y) {
  if ((button == kLeftButton || button == kMiddleButton) && dragging) {
    mouseMove(x, y);
    dragging = false;
  }
  if (button == kRightButton) backend->popupMenu(window, mnuContextual, x, y);
}

void frmMain::mouseWheel(int notches) {
  if (view.cameraMode == CameraMode::kOrbit)
    orbitInput.wheel += notches;
  else
    mouse.wheel += notches;
}

// A click shows its change at once, in the check mark and in GL, and every frame after.
void frmMain::mnuLightingClick() {
  view.lighting = !view.lighting;
  applyView();
}

void frmMain::mnuWireframeClick() {
  view.wireframe = !view.wireframe;
  applyView();
}

void frmMain::applyView() {
  platform::setChecked(mnuLighting, view.lighting);
  platform::setChecked(mnuWireframe, view.wireframe);
  applyDrawModes(view.lighting, view.wireframe);
}
