// What the driver made of a texture, kept on disk so the next start uploads it as it is.
//
// The driver compresses each mipmap level on the host when a texture is built; that costs more
// than anything else at start-up. The compressed levels it produced are read back once and
// stored under a key of the driver and the image, and a later build of the same image on the
// same driver uploads them untouched: the texture is the same to the bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/tga.h"

// Where compressed textures are kept; an empty folder keeps none.
struct TextureCache {
  std::string folder;
};

// One mipmap level as the driver stores it.
struct CompressedLevel {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> bytes;
};

// A texture's whole mipmap chain, level 0 first, in one compressed internal format.
struct CompressedTexture {
  uint32_t internalFormat = 0;
  std::vector<CompressedLevel> levels;
};

// Bytes one level of `width` x `height` takes in `internalFormat`: only the S3TC formats, whose
// size follows from the sides alone, are kept; 0 for any other format.
size_t compressedLevelBytes(uint32_t internalFormat, int32_t width, int32_t height);

// A key for the image as given to the driver named by `driver` (its vendor, renderer and
// version strings, and GLU's): every byte of both goes into it.
uint64_t textureCacheKey(const std::string& driver, const TextureImage& image);

// The file a key is kept in, inside the cache folder: hex digits and kTextureCacheSuffix.
inline constexpr const char* kTextureCacheSuffix = ".tex";
std::string textureCacheFileName(uint64_t key);

// The file's bytes for a texture made under `key`.
std::vector<uint8_t> encodeCompressedTexture(uint64_t key, const CompressedTexture& texture);

// The texture kept in `bytes` when they hold one made under `key`: a whole chain from level 0
// down to 1 x 1, each level's sides half the one before and its bytes exactly what its format
// needs. False for anything else, so nothing but a whole, consistent chain reaches the driver.
bool decodeCompressedTexture(const uint8_t* bytes, size_t size, uint64_t key,
                             CompressedTexture& texture);

// A chain the cache can hold: a known format and levels that decode back.
bool cacheableTexture(const CompressedTexture& texture);
