// Handlers that change how the scene is shown: window size and the right-click menu.
#include <GL/gl.h>

#include "app/frmMain.h"
#include "app/view.h"

namespace {
constexpr int kRightButton = 2;
}

void frmMain::resize() {
  int width = 0, height = 0;
  platform::clientSize(window, width, height);
  const auto view = clientView(width, height, platform::isMinimized(window));
  if (!view) return;
  aspect = view->aspect;
  applyClientView(*view);
}

void frmMain::mouseUp(int button, int, int x, int y) {
  if (button == kRightButton) platform::popupMenu(window, mnuContextual, *this, x, y);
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
