// Start-up: the texture slots.
#include "render/textures.h"

#include "app/frmMain.h"
#include "app/startup_marks.h"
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
  loadTextureSlots(namedTextureSlots());
}

// Runs after the geometry: the batches say which slots from 3 up are drawn, and only their
// files are read.
void frmMain::loadNumberedTextures() {
  loadTextureSlots(numberedSlotsUsed(scene));
}

// Each slot's image decoded by the scene's source and uploaded, one at a time, so the start-up
// trace sees each file's end; a slot with no image gets 0.
void frmMain::loadTextureSlots(const std::vector<int32_t>& slots) {
  const LogSink log = logOf(*this);
  const TgaLimits limits = contextTextureLimits();
  for (const int32_t slot : slots) {
    const SlotTexture texture = currentSource().decodeTexture(slot, limits, log);
    textures[slot] =
        texture.found ? uploadTexture(texture.image, log, texture.file, textureCache) : 0;
    markStartup(textureFileName(slot).c_str());
  }
}

// With no cache folder to be had, textures are built every start, as they are the first time.
void frmMain::chooseTextureCache() {
  const std::string cache =
      writesOnlyOutput ? std::string() : platform::cacheFolder(homeFolder);
  textureCache.folder =
      cache.empty() ? std::string() : platform::joinPath(cache, "texcoord-viewer/textures");
}
