// A scene named by the user: a scene folder or a model file, on the command line or dropped.
#pragma once

#include <string>

#include "scene/scene_source.h"

// The source for `path`: a folder's scene files, or a model file through the importer module in
// the program folder. False with the reason in `problem` (naming the path) when there is
// nothing there to open.
bool sceneSourceForPath(const std::string& path, SceneSource& source, std::string& problem);

// The name a path shows in the caption: its last component. For ".", ".." and "/" the last
// component of `resolved` (the path made absolute) stands in.
std::string sceneName(const std::string& path, const std::string& resolved);

// The program's caption, and " - NAME" after it when a scene was named.
std::string windowCaption(const std::string& name);
