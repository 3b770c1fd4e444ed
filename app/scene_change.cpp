// Opening another scene in the running viewer: a drop on the window, or F5 for a reload.
#include <utility>

#include "app/frmMain.h"
#include "app/messages.h"
#include "app/scene_path.h"
#include "platform/files.h"
#include "render/textures.h"

namespace {

// What follows every reason a new scene was not opened.
constexpr const char* kSceneStays = "the scene shown stays";

}  // namespace

bool frmMain::replaceScene(SceneSource source, bool toStart) {
  std::string problem;
  if (!source.open(problem, [this](const std::string& line) { writeLog(line); })) {
    writeLog(thenClause(problem, kSceneStays));
    return false;
  }
  SceneGeometry next = source.loadGeometry(problem);
  if (next.vertexCount == 0) {
    writeLog(thenClause(problem, kSceneStays));
    return false;
  }
  // The old textures go before the new ones load, so the two sets are never held together.
  deleteTextures(textures, kTextureSlots);
  sceneSource = std::move(source);
  scene = std::move(next);
  normalLines = {};
  normalLinesMade = false;
  loadTextures();
  loadNumberedTextures();
  if (toStart) placeCamera();
  return true;
}

void frmMain::reloadScene() { replaceScene(currentSource(), false); }

SceneSource& frmMain::currentSource() {
  if (!sceneSource.loadGeometry) sceneSource = folderScene(programFolder);
  return sceneSource;
}

void frmMain::pathDropped(const std::string& path) {
  if (path.empty()) {
    writeLog(thenClause("Drop: what was dropped names no local file or folder", kSceneStays));
    return;
  }
  SceneSource source;
  std::string problem;
  if (!sceneSourceForPath(path, source, problem)) {
    writeLog(thenClause("Drop: " + problem, kSceneStays));
    return;
  }
  if (!replaceScene(std::move(source), true)) return;
  const std::string caption = windowCaption(sceneName(path, platform::resolvedPath(path)));
  backend->setCaption(window, caption.c_str());
  scenePath = path;
  if (watching) watchScene();
}
