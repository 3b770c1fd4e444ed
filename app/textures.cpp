// Start-up: the three texture slots.
#include <iterator>

#include "app/frmMain.h"
#include "platform/files.h"
#include "scene/texture_loader.h"

void frmMain::loadTextures() {
  const LogSink log = [this](const std::string& message) { writeLog(message); };
  // In slot order, so the log lists failures as wall, ground, roof.
  for (size_t slot = 0; slot < std::size(kTextureFiles); ++slot)
    textures[slot] = loadTextureTGA(platform::joinPath(programFolder, kTextureFiles[slot]), log);
}
