#include "platform/bitmap_font.h"

#include <GL/freeglut.h>
#include <X11/Xlib.h>

namespace platform {

namespace {
// GLUT ends the process on a second glutInit, so the one call is remembered.
bool fontReady = false;
}  // namespace

bool initBitmapFont(std::string& failure) {
  if (fontReady) return true;
  // GLUT opens a display connection of its own and ends the process when it cannot, so
  // make sure first that it will succeed.
  Display* probe = XOpenDisplay(nullptr);
  if (!probe) {
    failure = std::string("glutInit: cannot open display \"") + XDisplayName(nullptr) + "\"";
    return false;
  }
  XCloseDisplay(probe);
  char name[] = "texcoord-viewer";
  char* argv[] = {name, nullptr};
  int argc = 1;
  glutInit(&argc, argv);
  fontReady = true;
  return true;
}

}  // namespace platform
