// Opening another scene in the running viewer: a drop on the window, F5 for a reload, and the
// command line's PATH. The opening runs beside the frame loop; the scene is swapped on it.
#include <utility>

#include "app/frmMain.h"
#include "app/messages.h"
#include "app/scene_path.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "render/textures.h"

namespace {

// What follows every reason a new scene was not opened.
constexpr const char* kSceneStays = "the scene shown stays";

}  // namespace

void frmMain::requestScene(SceneRequest request) {
  ::requestScene(pendingImport, std::move(request));
}

void frmMain::reloadScene() {
  SceneRequest request;
  request.source = currentSource();
  request.name = sourceName;
  requestScene(std::move(request));
}

SceneSource& frmMain::currentSource() {
  if (!sceneSource.loadGeometry) sceneSource = folderScene(programFolder);
  return sceneSource;
}

void frmMain::takeOpenedScene() {
  if (std::optional<OpenedScene> opened = ::takeOpenedScene(pendingImport))
    showOpenedScene(std::move(*opened));
}

void frmMain::showOpenedScene(OpenedScene opened) {
  logOpenMessages(opened.log, opened.request.source.model);
  if (!opened.ok) {
    writeLog(thenClause(opened.problem, kSceneStays));
    return;
  }
  // The old textures go before the new ones load, so the two sets are never held together.
  deleteTextures(textures, kTextureSlots);
  sceneSource = std::move(opened.request.source);
  sourceName = std::move(opened.request.name);
  scene = std::move(opened.geometry);
  normalLines = {};
  normalLinesMade = false;
  loadTextures();
  loadNumberedTextures();
  importMs = sceneSource.model ? opened.openMs : -1;
  sceneChanged(opened.request.toStart);
  if (opened.request.toStart) placeCamera();
  if (!opened.request.caption.empty()) backend->setCaption(window, opened.request.caption.c_str());
  if (!opened.request.path.empty()) {
    scenePath = opened.request.path;
    if (watching) watchScene();
  }
}

void frmMain::pathDropped(const std::string& path) {
  if (path.empty()) {
    writeLog(thenClause("Drop: what was dropped names no local file or folder", kSceneStays));
    return;
  }
  SceneRequest request;
  std::string problem;
  if (!sceneSourceForPath(path, request.source, problem, modelOptions)) {
    writeLog(thenClause("Drop: " + problem, kSceneStays));
    return;
  }
  request.path = path;
  request.name = sceneName(path, platform::resolvedPath(path));
  request.caption = windowCaption(request.name);
  request.toStart = true;
  requestScene(std::move(request));
}
