#include "app/view.h"

#include "frame/camera.h"
#include "render/render.h"
#include "scene/rounding.h"

std::optional<ClientView> clientView(double width, double height, bool minimized) {
  // A zero-height client area has no aspect ratio; the last good view stays.
  if (minimized || !(height > 0.0) || !(width >= 0.0)) return std::nullopt;
  return ClientView{width / height, roundToInt32(width), roundToInt32(height)};
}

void applyClientView(const ClientView& view) {
  applyViewport(view.viewportWidth, view.viewportHeight, windowPerspective(view.aspect));
}
