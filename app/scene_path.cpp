/*
 * Turns a path the user named into a scene source and into the names shown for it.
 * sceneSourceForPath asks the platform what the path is, then builds a folder source or a model
 * source; a refused path leaves `source` untouched and puts the reason in `problem`. sceneName and
 * windowCaption work on text alone, so the caller has to resolve the path before asking for a
 * name.
 */
#include "app/scene_path.h"

#include "app/frmMain.h"
#include "app/model_scene.h"
#include "platform/files.h"

namespace {

// The last component of a path, trailing separators ignored; empty for "/" and "".
std::string lastComponent(const std::string& path) {
  // Searching back from the last character that is not a slash skips trailing ones: for "/a/b//"
  // `end` is 3 and `slash` 2, which gives "b".
  const size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return {};
  const size_t slash = path.rfind('/', end);
  return path.substr(slash == std::string::npos ? 0 : slash + 1,
                     slash == std::string::npos ? end + 1 : end - slash);
}

bool namesAFolder(const std::string& name) {
  return name.empty() || name == "." || name == "..";
}

// Why a folder that holds none of the geometry files is not opened, and what would be.
std::string noSceneProblem(const std::string& folder) {
  std::string files;
  for (int i = 0; i < kGeometryFileCount; ++i)
    files += std::string(i == 0                        ? ""
                         : i + 1 == kGeometryFileCount ? " and "
                                                       : ", ") +
             kGeometryFileNames[i];
  return folder + ": holds no scene (a scene folder holds " + files + "); a model file (" +
         kModelFormats + ") opens as it is";
}

}  // namespace

bool sceneSourceForPath(const std::string& path, SceneSource& source, std::string& problem,
                        const ImportOptions& options) {
  std::string why;
  switch (platform::inspectPath(path, why)) {
    case platform::PathKind::kFolder:
      if (!folderHoldsScene(path)) {
        problem = noSceneProblem(path);
        return false;
      }
      source = folderScene(path);
      return true;
    case platform::PathKind::kFile:
      source = modelScene(path, platform::programFolder(), options);
      return true;
    case platform::PathKind::kUnusable:
      break;
  }
  problem = path + ": " + why;
  return false;
}

std::string sceneName(const std::string& path, const std::string& resolved) {
  const std::string name = lastComponent(path);
  if (!namesAFolder(name)) return name;
  const std::string real = lastComponent(resolved);
  // The root has no last component even when resolved, so ".." from a folder directly under it
  // shows as "/".
  return real.empty() ? "/" : real;
}

std::string windowCaption(const std::string& name) {
  return name.empty() ? std::string(kCaption) : std::string(kCaption) + " - " + name;
}
