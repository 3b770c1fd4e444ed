// The window the program draws in, behind one table of operations with a backend for each
// kind: an FLTK window on X, or an offscreen framebuffer with no display. Backends report what
// happens through the callbacks the application gave them; they never write its state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/menu.h"
#include "platform/pixel_format.h"

namespace platform {

// A window, or what stands in for one: each backend keeps its own kind behind this.
struct Window {};
using RenderContext = void*;  // the GL context made on a window

// The application's handlers. Each gets `user`; they run inside dispatchEvents (resize also
// inside finishShowing), on the thread that calls it. A null handler is not called.
struct WindowCallbacks {
  void* user = nullptr;
  void (*resize)(void* user) = nullptr;
  void (*unload)(void* user, bool& cancel) = nullptr;
  // Keys as Windows virtual-key codes 0-255; `shift`: 1 Shift, 2 Control, 4 Alt.
  void (*keyDown)(void* user, int keyCode, int shift) = nullptr;
  void (*keyUp)(void* user, int keyCode, int shift) = nullptr;
  // Buttons 1 left, 2 right, 4 middle; positions in client pixels.
  void (*mouseDown)(void* user, int button, int shift, int x, int y) = nullptr;
  void (*mouseMove)(void* user, int x, int y) = nullptr;
  void (*mouseUp)(void* user, int button, int shift, int x, int y) = nullptr;
  // Wheel notches away from the user are positive.
  void (*mouseWheel)(void* user, int notches) = nullptr;
  // A drop: the local path of the first item, or empty when it names no local file.
  void (*pathDropped)(void* user, const std::string& path) = nullptr;
};

// An icon image: `size` x `size` RGBA pixels, top row first.
struct IconImage {
  int size;
  std::vector<uint8_t> rgba;
};

// What the frame loop asks of a window, in the order start-up uses it.
struct Backend {
  // Connects to the window system; false when there is none to be had.
  bool (*openDisplay)();
  // The screen's size in pixels once the display is open; 0 x 0 where there is no screen.
  void (*screenSize)(int& width, int& height);
  // Creates the hidden window with the given caption and client size, placed where the window
  // system chooses. Its events go to `callbacks`.
  Window* (*createWindow)(const char* caption, int clientWidth, int clientHeight,
                          const WindowCallbacks& callbacks);
  // Closes and frees the window; null does nothing.
  void (*destroyWindow)(Window* window);
  void (*setCaption)(Window* window, const char* caption);
  // Sets the window's class (what desktops match to a desktop entry) and its icon in a few
  // sizes. Call it before the window is shown.
  void (*setIdentity)(Window* window, const char* windowClass, std::vector<IconImage> icons);

  // The format that best matches `pfd`: a positive id, or 0 when none matches.
  int (*choosePixelFormat)(Window* window, const PixelFormatDescriptor& pfd);
  // Makes `pfd` the window's pixel format; false when `format` is 0 or the window cannot have it.
  bool (*setPixelFormat)(Window* window, int format, const PixelFormatDescriptor& pfd);
  // Shows the window and creates its GL context (on X the drawable and its context are made
  // together). Null with the reason in `failure` when no context can be had.
  RenderContext (*showWithContext)(Window* window, std::string& failure);
  // Makes `context` current on the window; a null context releases the current one.
  bool (*makeCurrent)(Window* window, RenderContext context);
  void (*deleteContext)(Window* window, RenderContext context);
  // Waits until the window can be drawn in and gives it the keyboard; the first resize reaches
  // the callbacks before it returns.
  void (*finishShowing)(Window* window);
  // Presents the frame drawn.
  void (*swapBuffers)(Window* window);
  // Dispatches every pending event to the callbacks, then returns. While another window has
  // the keyboard, a key found no longer held is reported released.
  void (*dispatchEvents)(Window* window);

  // Client size in pixels, and whether the window is minimized.
  void (*clientSize)(const Window* window, int& width, int& height);
  bool (*isMinimized)(const Window* window);
  // Shows `menu` at client point (x, y) and runs its own event loop until it closes; a chosen
  // item's click runs before this returns.
  void (*popupMenu)(Window* window, const Menu* menu, int x, int y);
  // Gets GLUT's bitmap font ready by the window system's means; false with the reason, or with
  // `failure` as it was where there is no window system to ask.
  bool (*initBitmapFont)(std::string& failure);
  // Ends the run with `status` once the context is gone: the window ends the process at once,
  // the offscreen backend returns to its caller.
  void (*endRun)(int status);
};

// An FLTK 1.3 window on X11 with a GLX context.
const Backend& fltkBackend();
// A framebuffer of a Mesa context on EGL's surfaceless platform: no display, no events; its
// pictures are read back before the swap, which presents nothing.
const Backend& offscreenBackend();

// Ends the process at once with `status`.
[[noreturn]] void endProcess(int status);

}  // namespace platform
