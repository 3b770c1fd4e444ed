// An imported model written as a scene folder the viewer loads.
#pragma once

#include <string>

#include "import/model_import.h"

// True when `folder` already holds a scene (any of the five geometry files).
bool folderHoldsScene(const std::string& folder);

// Writes the five geometry files and one TGA per slot in use (wall.tga, ground.tga, roof.tga,
// textureK.tga) into `folder`; wall, ground and roof are written even when unused, as plain
// grey, since the viewer always loads them. False with the file and the reason in `error`.
bool writeImportedScene(const ImportResult& scene, const std::string& folder, std::string& error);
