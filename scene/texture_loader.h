// Loading a TGA file into a mipmapped, compressed GL texture.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "scene/tga.h"

// The texture files of slots 0, 1 and 2, in the program folder; the other slots stay empty.
inline constexpr int kTextureFileCount = 3;
inline constexpr const char* kTextureFiles[kTextureFileCount] = {"wall.tga", "ground.tga",
                                                                 "roof.tga"};

// Where the loader reports: one message per call, as it goes to the error log.
using LogSink = std::function<void(const std::string& message)>;

// Loads the TGA file at `filename` (a full path) into a new texture with its whole mipmap
// chain and returns the texture's name, or 0 when no texture was made. Every problem but an
// image type other than 2 or 3 is reported through `writeLog`. Needs a current GL context.
int32_t loadTextureTGA(const std::string& filename, const LogSink& writeLog);

// Uploads a parsed image to a new texture, reporting a failed mipmap build through
// `writeLog`. Returns the texture's name, or 0 when GL made no texture object.
int32_t uploadTexture(const TextureImage& image, const LogSink& writeLog);
