// Start-up: the texture slots.
#include "app/frmMain.h"
#include "scene/texture_slots.h"

namespace {

LogSink logOf(frmMain& form) {
  return [&form](const std::string& message) { form.writeLog(message); };
}

}  // namespace

void frmMain::loadTextures() {
  // In slot order, so the log lists failures as wall, ground, roof.
  currentSource().loadTextures(namedTextureSlots(), textures, logOf(*this));
}

// Runs after the geometry: the batches say which slots from 3 up are drawn, and only their
// files are read.
void frmMain::loadNumberedTextures() {
  currentSource().loadTextures(numberedSlotsUsed(scene), textures, logOf(*this));
}
