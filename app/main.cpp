// Entry point: connects to the window system, creates the main window and raises Load.
#include <cstdio>
#include <memory>
#include <string>

#include "app/frmMain.h"
#include "platform/window.h"

int main() {
  if (!platform::openDisplay()) {
    std::fprintf(stderr, "texcoord-viewer: cannot open display\n");
    return 1;
  }
  auto form = std::make_unique<frmMain>();
  form->window = platform::createWindow(*form, kCaption, kClientWidth, kClientHeight);
  std::string failure;
  if (!form->load(failure)) {
    std::fprintf(stderr, "texcoord-viewer: %s\n", failure.c_str());
    return 1;
  }
  return 0;
}
