// The offscreen backend: a window with no display, drawn into an EGL surfaceless framebuffer.
// It has no events and no menu; the first resize comes when it is shown, at the size asked for.
#include <string>
#include <vector>

#include "platform/offscreen_surface.h"
#include "platform/window.h"

namespace platform {

namespace {

// The framebuffer's one format: RGBA8 colour, 24-bit depth, 8-bit stencil.
constexpr int kFramebufferFormat = 1;

struct OffscreenWindow : Window {
  int width = 0, height = 0;
  WindowCallbacks callbacks;
  OffscreenSurface* surface = nullptr;  // the context and its framebuffer, once shown
};

OffscreenWindow* offscreenOf(Window* window) {
  return static_cast<OffscreenWindow*>(window);
}

bool openDisplay() {
  return true;
}

void screenSize(int& width, int& height) {
  width = height = 0;
}

Window* createWindow(const char*, int clientWidth, int clientHeight,
                     const WindowCallbacks& callbacks) {
  auto* window = new OffscreenWindow;
  window->width = clientWidth;
  window->height = clientHeight;
  window->callbacks = callbacks;
  return window;
}

void destroyWindow(Window* window) {
  if (!window) return;
  destroyOffscreenSurface(offscreenOf(window)->surface);
  delete offscreenOf(window);
}

void setCaption(Window*, const char*) {}
void setIdentity(Window*, const char*, std::vector<IconImage>) {}

int choosePixelFormat(Window*, const PixelFormatDescriptor&) {
  return kFramebufferFormat;
}

bool setPixelFormat(Window*, int format, const PixelFormatDescriptor&) {
  return format == kFramebufferFormat;
}

RenderContext showWithContext(Window* window, std::string& failure) {
  OffscreenWindow* w = offscreenOf(window);
  w->surface = createOffscreenSurface(w->width, w->height, failure);
  return w->surface;
}

bool makeCurrent(Window* window, RenderContext context) {
  if (!window || !offscreenOf(window)->surface) return false;
  return makeOffscreenCurrent(offscreenOf(window)->surface, context != nullptr);
}

void deleteContext(Window* window, RenderContext context) {
  OffscreenWindow* w = offscreenOf(window);
  if (!w || context != w->surface) return;
  destroyOffscreenSurface(w->surface);
  w->surface = nullptr;
}

// Shown at once: the first resize is the size the framebuffer was made with.
void finishShowing(Window* window) {
  const WindowCallbacks& c = offscreenOf(window)->callbacks;
  if (c.resize) c.resize(c.user);
}

void swapBuffers(Window*) {}
void dispatchEvents(Window*) {}

void clientSize(const Window* window, int& width, int& height) {
  const auto* w = static_cast<const OffscreenWindow*>(window);
  width = w->width;
  height = w->height;
}

bool isMinimized(const Window*) {
  return false;
}

void popupMenu(Window*, const Menu*, int, int) {}

// With no window system GLUT cannot start; `failure` keeps the reason the caller had.
bool initBitmapFont(std::string&) {
  return false;
}

// The caller frees the window and goes on.
void endRun(int) {}

}  // namespace

const Backend& offscreenBackend() {
  static const Backend backend = {
      .openDisplay = openDisplay,
      .screenSize = screenSize,
      .createWindow = createWindow,
      .destroyWindow = destroyWindow,
      .setCaption = setCaption,
      .setIdentity = setIdentity,
      .choosePixelFormat = choosePixelFormat,
      .setPixelFormat = setPixelFormat,
      .showWithContext = showWithContext,
      .makeCurrent = makeCurrent,
      .deleteContext = deleteContext,
      .finishShowing = finishShowing,
      .swapBuffers = swapBuffers,
      .dispatchEvents = dispatchEvents,
      .clientSize = clientSize,
      .isMinimized = isMinimized,
      .popupMenu = popupMenu,
      .initBitmapFont = initBitmapFont,
      .endRun = endRun,
  };
  return backend;
}

}  // namespace platform
