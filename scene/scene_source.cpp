#include "scene/scene_source.h"

#include <utility>

#include "platform/files.h"
#include "scene/texture_slots.h"

SceneSource folderScene(const std::string& folder) {
  SceneSource source;
  source.open = [folder](std::string& problem, const LogSink&, OpenProgress&) {
    std::string why;
    if (platform::inspectPath(folder, why) == platform::PathKind::kFolder) return true;
    problem = "Open(" + folder + "): " + (why.empty() ? "not a folder" : why);
    return false;
  };
  source.decodeTexture = [folder](int32_t slot, const TgaLimits& limits, const LogSink& log) {
    SlotTexture texture;
    texture.file = platform::joinPath(folder, textureFileName(slot));
    TgaParse parse = decodeTextureFile(texture.file, log, limits);
    texture.found = parse.outcome == TgaOutcome::kImage;
    texture.image = std::move(parse.image);
    return texture;
  };
  source.loadGeometry = [folder](std::string& problem) {
    SceneGeometry scene = loadSceneGeometry(folderSource(folder), problem);
    if (!problem.empty())
      problem = "LoadScene(" + platform::joinPath(folder, kGeometryFileNames[kVerticesFile]) +
                "): " + problem;
    return scene;
  };
  return source;
}

bool folderHoldsScene(const std::string& folder) {
  for (const char* name : kGeometryFileNames)
    if (platform::fileExists(platform::joinPath(folder, name))) return true;
  return false;
}
