// Start-up: the texture slots.
#include "app/frmMain.h"
#include "scene/texture_slots.h"

void frmMain::loadTextures() {
  // In slot order, so the log lists failures as wall, ground, roof.
  currentSource().loadTextures(namedTextureSlots(), textures,
                               [this](const std::string& message) { writeLog(message); });
}

// Runs after the geometry: the batches say which slots from 3 up are drawn, and only their
// files are read.
void frmMain::loadNumberedTextures() {
  currentSource().loadTextures(numberedSlotsUsed(scene), textures,
                               [this](const std::string& message) { writeLog(message); });
}
