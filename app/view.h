// The view that follows the window's client area: viewport and aspect ratio.
#pragma once

#include <optional>

struct ClientView {
  double aspect;  // width / height
  int viewportWidth;
  int viewportHeight;
};

// The view for a client area, or none when it must not change: minimized, or no height.
std::optional<ClientView> clientView(double width, double height, bool minimized);

// Sets the viewport and a fresh perspective, and leaves the model-view matrix current.
void applyClientView(const ClientView& view);
