// Start-up: the texture slots.
#include "app/frmMain.h"
#include "platform/files.h"
#include "platform/user_dirs.h"
#include "scene/texture_slots.h"

namespace {

LogSink logOf(frmMain& form) {
  return [&form](const std::string& message) { form.writeLog(message); };
}

}  // namespace

void frmMain::loadTextures() {
  // In slot order, so the log lists failures as wall, ground, roof.
  currentSource().loadTextures(namedTextureSlots(), textures, logOf(*this), textureCache);
}

// Runs after the geometry: the batches say which slots from 3 up are drawn, and only their
// files are read.
void frmMain::loadNumberedTextures() {
  currentSource().loadTextures(numberedSlotsUsed(scene), textures, logOf(*this), textureCache);
}

// With no cache folder to be had, textures are built every start, as they are the first time.
void frmMain::chooseTextureCache() {
  const std::string cache = platform::cacheFolder();
  textureCache.folder =
      cache.empty() ? std::string() : platform::joinPath(cache, "texcoord-viewer/textures");
}
