// An imported model written as a scene folder the viewer loads.
#pragma once

#include <string>

#include "import/model_import.h"
#include "scene/scene_source.h"

// Why a scene may not be written into `folder` unless the user says --force: it holds a scene
// already, or it is a folder with other files in it. Empty for a missing or empty folder.
std::string folderInUse(const std::string& folder);

// Writes the five geometry files and one TGA per slot in use (wall.tga, ground.tga, roof.tga,
// textureK.tga) into `folder`; wall, ground and roof are written even when unused, as plain
// grey, since the viewer always loads them. False with the file and the reason in `error`.
bool writeImportedScene(const ImportResult& scene, const std::string& folder, std::string& error);
