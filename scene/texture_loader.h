// Loading a TGA file into a mipmapped, compressed GL texture.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scene/texture_cache.h"
#include "scene/tga.h"

// The texture files of slots 0, 1 and 2, in the program folder.
inline constexpr int kTextureFileCount = 3;
inline constexpr const char* kTextureFiles[kTextureFileCount] = {"wall.tga", "ground.tga",
                                                                 "roof.tga"};

// Where the loader reports: one message per call, as it goes to the error log.
using LogSink = std::function<void(const std::string& message)>;

// A texture file as the loader reads it, before anything is decoded.
struct TextureFile {
  enum class State { kMissing, kUnreadable, kRead };
  State state = State::kMissing;
  int64_t length = -1;         // bytes in the file when it was read
  std::vector<uint8_t> bytes;  // the part of the file the TGA parse can use
  std::string error;           // why it could not be read (kUnreadable)
};

// The one way texture files are read: whether something is at `path`, and the bytes of it
// the parse can use under `limits`, never more than the file holds.
TextureFile readTextureFile(const std::string& path, const TgaLimits& limits = {});

// What a texture file comes to before GL: the parse, and the lines the loader logs for it.
struct TextureVerdict {
  TgaParse parse;                // kImage when there is something to upload
  std::vector<std::string> log;  // "Texture Lost: <path>", or "LoadTextureTGA(<path>): why"
};
TextureVerdict judgeTextureFile(const std::string& path, const TextureFile& file,
                                const TgaLimits& limits = {});

// Loads the TGA file at `filename` (a full path) into a new texture with its whole mipmap
// chain and returns the texture's name, or 0 when no texture was made. Every problem is
// reported through `writeLog`, naming the file. Needs a current GL context, whose largest
// texture side bounds the image with kMaxTextureSide. The driver's compressed result is kept in
// `cache`, and taken from it when the same image was built before.
int32_t loadTextureTGA(const std::string& filename, const LogSink& writeLog,
                       const TextureCache& cache = {});

// Uploads a parsed image to a new texture, reporting a failed mipmap build through
// `writeLog`, with a second line naming `filename` and GLU's reason when it is given.
// Returns the texture's name, or 0 when GL made no texture object.
int32_t uploadTexture(const TextureImage& image, const LogSink& writeLog,
                      const std::string& filename = {}, const TextureCache& cache = {});

// The limits for images on the current GL context.
TgaLimits glTextureLimits();

// Deletes the textures named in `names[0..count)` and sets every entry to 0. Needs the GL
// context they were made in.
void deleteTextures(int32_t* names, int count);
