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

// The sides level 0 of the mipmap chain gets when GLU builds it from an image of `width` x
// `height`: each side the power of two nearest it (a side of 3 x 2^k goes up), both halved
// while either is over `maxSide`.
struct LevelSides {
  int32_t width = 0;
  int32_t height = 0;
};
LevelSides mipmapBaseSides(int32_t width, int32_t height, int32_t maxSide);

// The most bytes a kept file of a chain whose level 0 is `base` can hold, in any format kept.
size_t keptFileBytesAtMost(LevelSides base);

// The file's bytes for a texture made under `key`, with a checksum of every level's bytes.
std::vector<uint8_t> encodeCompressedTexture(uint64_t key, const CompressedTexture& texture);

// The texture kept in `bytes` when they hold one made under `key`: a whole chain from level 0
// of the sides `base` down to 1 x 1, each level's sides half the one before, its bytes exactly
// what its format needs and all of them what the checksum says. False for anything else, so
// nothing but a whole, consistent chain of the image's own sides reaches the driver.
bool decodeCompressedTexture(const uint8_t* bytes, size_t size, uint64_t key, LevelSides base,
                             CompressedTexture& texture);

// A chain the cache can hold: a known format and levels that decode back.
bool cacheableTexture(const CompressedTexture& texture);
