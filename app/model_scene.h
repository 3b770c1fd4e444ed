// A model file as a scene: imported in memory through the importer module.
#pragma once

#include <string>

#include "scene/scene_source.h"

// The model at `path`, read by the importer module in `moduleFolder` each time it is opened.
SceneSource modelScene(const std::string& path, const std::string& moduleFolder);
