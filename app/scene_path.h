// A scene named by the user: a scene folder or a model file, on the command line or dropped.
#pragma once

#include <string>

#include "app/model_scene.h"
#include "scene/scene_source.h"

// The model formats the viewer opens, as its help and its messages name them.
inline constexpr const char* kModelFormats =
    "glTF, GLB, OBJ, STL, PLY, FBX, COLLADA, 3DS and the other formats assimp reads";

// The source for `path`: a folder's scene files, or a model file through the importer module in
// the program folder. False with the reason in `problem` (naming the path) when there is
// nothing there to open, a folder that holds none of the geometry files included.
bool sceneSourceForPath(const std::string& path, SceneSource& source, std::string& problem,
                        const ImportOptions& options = viewerImportOptions());

// The name a path shows in the caption: its last component. For ".", ".." and "/" the last
// component of `resolved` (the path made absolute) stands in.
std::string sceneName(const std::string& path, const std::string& resolved);

// The program's caption, and " - NAME" after it when a scene was named.
std::string windowCaption(const std::string& name);
