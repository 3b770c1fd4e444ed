#include "app/view.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "frame/camera.h"
#include "scene/rounding.h"

std::optional<ClientView> clientView(double width, double height, bool minimized) {
  // A zero-height client area has no aspect ratio; the last good view stays.
  if (minimized || !(height > 0.0) || !(width >= 0.0)) return std::nullopt;
  return ClientView{width / height, roundToInt32(width), roundToInt32(height)};
}

void applyClientView(const ClientView& view) {
  glViewport(0, 0, view.viewportWidth, view.viewportHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(kFieldOfView, view.aspect, kNearPlane, kFarPlane);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}
