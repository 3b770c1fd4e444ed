// A model file as a scene: imported in memory through the importer module.
#pragma once

#include <string>

#include "import/model_import.h"
#include "scene/scene_source.h"

// How the viewer imports a model: upright as the file says, centred at its size, points kept.
ImportOptions viewerImportOptions();

// The model at `path`, read by the importer module in `moduleFolder` each time it is opened.
SceneSource modelScene(const std::string& path, const std::string& moduleFolder,
                       const ImportOptions& options = viewerImportOptions());
