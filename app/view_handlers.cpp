// Handlers that change how the scene is shown: window size, the mouse and the right-click menu.
#include <GL/gl.h>

#include "app/frmMain.h"
#include "app/view.h"

namespace {
constexpr int kLeftButton = 1, kRightButton = 2;
}

void frmMain::resize() {
  int width = 0, height = 0;
  platform::clientSize(window, width, height);
  applyClientSize(width, height, platform::isMinimized(window));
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
  if (button == kRightButton) platform::popupMenu(window, mnuContextual, *this, x, y);
}

void frmMain::mouseWheel(int notches) {
  mouse.wheel += notches;
}

void frmMain::mnuLightingClick() {
  const bool on = !platform::isChecked(mnuLighting);
  platform::setChecked(mnuLighting, on);
  if (on)
    glEnable(GL_LIGHTING);
  else
    glDisable(GL_LIGHTING);
}

void frmMain::mnuWireframeClick() {
  const bool on = !platform::isChecked(mnuWireframe);
  platform::setChecked(mnuWireframe, on);
  glPolygonMode(GL_FRONT_AND_BACK, on ? GL_LINE : GL_FILL);
}
