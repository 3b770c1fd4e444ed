// Handlers that change how the scene is shown: window size, the mouse and the right-click menu.
#include "app/frmMain.h"
#include "app/view.h"
#include "render/draw_modes.h"

namespace {
constexpr int kLeftButton = 1, kRightButton = 2;
}

void frmMain::resize() {
  int width = 0, height = 0;
  backend->clientSize(window, width, height);
  applyClientSize(width, height, backend->isMinimized(window));
}

void frmMain::applyClientSize(int width, int height, bool minimized) {
  const auto view = clientView(width, height, minimized);
  if (!view) return;
  aspect = view->aspect;
  applyClientView(*view);
}

void frmMain::mouseDown(int button, int, int x, int y) {
  if (button != kLeftButton) return;
  dragging = true;
  dragLastX = x;
  dragLastY = y;
}

void frmMain::mouseMove(int x, int y) {
  if (!dragging) return;
  mouse.dragX += x - dragLastX;
  mouse.dragY += y - dragLastY;
  dragLastX = x;
  dragLastY = y;
}

void frmMain::mouseUp(int button, int, int x, int y) {
  if (button == kLeftButton && dragging) {
    mouseMove(x, y);
    dragging = false;
  }
  if (button == kRightButton) backend->popupMenu(window, mnuContextual, x, y);
}

void frmMain::mouseWheel(int notches) {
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
