// A material's base-colour image: a file beside the model or one embedded in it, decoded; a
// plain texture of its colour when it has none or the image cannot be had.
#pragma once

#include <assimp/scene.h>

#include <string>
#include <vector>

#include "scene/tga.h"

// The material's name, or "material K" when it has none.
std::string materialName(const aiScene& scene, unsigned index);

// The texture of material `index`. `folder` is where the model's own files are ("" when the
// model came from memory and no file can be read). `source` says what the texture is made of;
// a missing or broken image adds one warning naming `model` and falls back to the colour.
TextureImage materialTexture(const aiScene& scene, unsigned index, const std::string& model,
                             const std::string& folder, std::string& source,
                             std::vector<std::string>& warnings);
