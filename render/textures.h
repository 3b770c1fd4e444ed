// Textures on the GL context: decoded images uploaded with their mipmap chains, the driver's
// compressed chains kept between starts, and deletion.
#pragma once

#include <cstdint>
#include <string>

#include "scene/texture_cache.h"
#include "scene/texture_loader.h"
#include "scene/tga.h"

// Loads the TGA file at `filename` (a full path) into a new texture with its whole mipmap
// chain and returns the texture's name, or 0 when no texture was made. Every problem is
// reported through `writeLog`, naming the file. The context's largest texture side bounds the
// image with kMaxTextureSide. The driver's compressed result is kept in `cache`, and taken from
// it when the same image was built before.
int32_t loadTextureTGA(const std::string& filename, const LogSink& writeLog,
                       const TextureCache& cache = {});

// Uploads a parsed image to a new texture, reporting a failed mipmap build through
// `writeLog`, with a second line naming `filename` and GLU's reason when it is given.
// Returns the texture's name, or 0 when GL made no texture object. The texture bound before
// stays bound, and the pixel transfer and store state are as they were.
int32_t uploadTexture(const TextureImage& image, const LogSink& writeLog,
                      const std::string& filename = {}, const TextureCache& cache = {});

// The limits for images on the current GL context.
TgaLimits contextTextureLimits();

// Deletes the textures named in `names[0..count)` and sets every entry to 0. Needs the GL
// context they were made in.
void deleteTextures(int32_t* names, int count);
