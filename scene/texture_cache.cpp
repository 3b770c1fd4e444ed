/*
 * Turns compressed mipmap chains into checksummed bytes and back, and derives the key, file name
 * and size bound that go with them. encodeCompressedTexture writes a fixed header, then each
 * level's sides, length and blocks; decodeCompressedTexture reads the same fields in the same
 * order and accepts them only if key, chain shape, level 0 sides and checksum all agree. One hash
 * serves both the key and the checksum. The functions work on memory alone and keep no state
 * between calls.
 */
#include "scene/texture_cache.h"

#include <cstdio>
#include <cstring>

#include "scene/limits.h"

namespace {

// The S3TC formats the driver picks for the compressed internal formats.
constexpr uint32_t kDxt1Rgb = 0x83F0, kDxt1Rgba = 0x83F1, kDxt3Rgba = 0x83F2, kDxt5Rgba = 0x83F3;

// The second layout adds the checksum; a file of the first is not taken and is written anew.
constexpr char kMagic[8] = {'T', 'C', 'V', 'T', 'E', 'X', '2', '\0'};
// Magic, key, format, level count and checksum; then each level's sides and length.
constexpr size_t kFileHeaderBytes = sizeof kMagic + 8 + 4 + 4 + 8;
constexpr size_t kLevelHeaderBytes = 12;
constexpr size_t kLargestBlockBytes = 16;
// Enough for kMaxTextureSide: 8192 is 2^13, so its chain down to 1 has 14 levels.
constexpr size_t kMaxLevels = 15;

// Changing either constant changes the keys and checksums, so files already kept no longer match.
constexpr uint64_t kSeed = 0x6a09e667f3bcc909ull;
constexpr uint64_t kMultiplier = 0x9e3779b97f4a7c15ull;

// Multiplication carries bits only upward; the shift folds the high ones back into the low.
uint64_t mix(uint64_t h, uint64_t word) {
  h = (h ^ word) * kMultiplier;
  return h ^ (h >> 29);
}

// Continues from `h`, so successive calls chain and their order matters. The last 0 to 7 bytes go
// in padded with zeros, and the size after them tells a short tail from one that really ends in
// zeros.
uint64_t hashBytes(uint64_t h, const uint8_t* bytes, size_t size) {
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    h = mix(h, word);
  }
  uint64_t tail = 0;
  std::memcpy(&tail, bytes + i, size - i);
  return mix(mix(h, tail), size);
}

// Low byte first whatever the host's order, as Reader::get32 expects.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

void put64(std::vector<uint8_t>& out, uint64_t v) {
  put32(out, static_cast<uint32_t>(v));
  put32(out, static_cast<uint32_t>(v >> 32));
}

// Reads little-endian words off a byte range, failing once past its end.
struct Reader {
  const uint8_t* at;
  size_t left;
  bool get32(uint32_t& v) {
    if (left < 4) return false;
    v = 0;
    for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(at[k]) << (8 * k);
    at += 4, left -= 4;
    return true;
  }
  bool get64(uint64_t& v) {
    uint32_t low = 0, high = 0;
    if (!get32(low) || !get32(high)) return false;
    v = low | static_cast<uint64_t>(high) << 32;
    return true;
  }
};

// Level `k`'s sides in a chain whose level 0 is width x height.
int32_t halved(int32_t side, size_t k) {
  // The shorter side stays at 1 while the longer goes on halving: 8 x 2 gives 4 x 1, 2 x 1, 1 x 1.
  const int32_t s = side >> k;
  return s > 0 ? s : 1;
}

// A chain from level 0 to 1 x 1 with each level's sides and bytes right for the format.
bool wholeChain(const CompressedTexture& texture) {
  if (texture.levels.empty() || texture.levels.size() > kMaxLevels) return false;
  const int32_t w = texture.levels[0].width, h = texture.levels[0].height;
  if (w < 1 || h < 1 || w > kMaxTextureSide || h > kMaxTextureSide) return false;
  for (size_t k = 0; k < texture.levels.size(); ++k) {
    const CompressedLevel& level = texture.levels[k];
    if (level.width != halved(w, k) || level.height != halved(h, k)) return false;
    const size_t bytes = compressedLevelBytes(texture.internalFormat, level.width, level.height);
    // A size of 0 means a format that is not kept, so this also turns away unknown formats.
    if (bytes == 0 || level.bytes.size() != bytes) return false;
  }
  const CompressedLevel& last = texture.levels.back();
  return last.width == 1 && last.height == 1;
}

// The checksum of every level's sides and bytes, in order.
uint64_t levelChecksum(const CompressedTexture& texture) {
  uint64_t h = kSeed;
  for (const CompressedLevel& level : texture.levels) {
    const uint32_t sides[] = {static_cast<uint32_t>(level.width),
                              static_cast<uint32_t>(level.height)};
    // Hashing the sides too makes a changed width or height show even where the block count stays
    // the same.
    h = hashBytes(h, reinterpret_cast<const uint8_t*>(sides), sizeof sides);
    h = hashBytes(h, level.bytes.data(), level.bytes.size());
  }
  return h;
}

// GLU's rounding of a side to a power of two: down, unless the side's two top bits are set.
int32_t nearestPowerOfTwo(int32_t side) {
  if (side < 1) return 0;
  int32_t power = 1;
  for (uint32_t v = static_cast<uint32_t>(side);; v >>= 1, power *= 2) {
    if (v == 1) return power;
    // Stops at the two top bits: 6 shifts once to 3 with power 2 and gives 8, while 5 goes 5, 2, 1
    // and gives 4.
    if (v == 3) return power * 4;
  }
}

}  // namespace

LevelSides mipmapBaseSides(int32_t width, int32_t height, int32_t maxSide) {
  LevelSides sides{nearestPowerOfTwo(width), nearestPowerOfTwo(height)};
  if (sides.width < 1 || sides.height < 1 || maxSide < 1) return {};
  // Both sides halve together to keep the shape: 16384 x 4 at maxSide 8192 becomes 8192 x 2.
  while ((sides.width > maxSide || sides.height > maxSide) &&
         (sides.width > 1 || sides.height > 1)) {
    sides.width = sides.width > 1 ? sides.width / 2 : 1;
    sides.height = sides.height > 1 ? sides.height / 2 : 1;
  }
  return sides;
}

size_t keptFileBytesAtMost(LevelSides base) {
  if (base.width < 1 || base.height < 1 || base.width > kMaxTextureSide ||
      base.height > kMaxTextureSide)
    return 0;
  size_t bytes = kFileHeaderBytes;
  for (size_t k = 0; k < kMaxLevels; ++k) {
    const int32_t w = halved(base.width, k), h = halved(base.height, k);
    // Counts every level at the larger block size, so the bound holds for the 8-byte formats too.
    // A 4 x 4 base has three levels of 12 + 16 bytes, 116 with the 32-byte file header.
    bytes += kLevelHeaderBytes + ((size_t(w) + 3) / 4) * ((size_t(h) + 3) / 4) * kLargestBlockBytes;
    if (w == 1 && h == 1) break;
  }
  return bytes;
}

size_t compressedLevelBytes(uint32_t internalFormat, int32_t width, int32_t height) {
  if (width < 1 || height < 1) return 0;
  size_t blockBytes = 0;
  if (internalFormat == kDxt1Rgb || internalFormat == kDxt1Rgba) blockBytes = 8;
  if (internalFormat == kDxt3Rgba || internalFormat == kDxt5Rgba) blockBytes = 16;
  // Blocks cover 4 x 4 pixels and partial ones count whole: 5 x 3 takes 2 x 1 blocks, 16 bytes at
  // 8 bytes each.
  const size_t across = (static_cast<size_t>(width) + 3) / 4;
  const size_t down = (static_cast<size_t>(height) + 3) / 4;
  return across * down * blockBytes;
}

uint64_t textureCacheKey(const std::string& driver, const TextureImage& image) {
  uint64_t h = hashBytes(kSeed, reinterpret_cast<const uint8_t*>(driver.data()), driver.size());
  // The shape is hashed beside the pixels because the same bytes can belong to images of other
  // sides or formats.
  const uint32_t shape[] = {static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height),
                            static_cast<uint32_t>(image.bytesPerPixel), image.pixelFormat,
                            image.internalFormat};
  h = hashBytes(h, reinterpret_cast<const uint8_t*>(shape), sizeof shape);
  return hashBytes(h, image.pixels.data(), image.pixels.bytes());
}

std::string textureCacheFileName(uint64_t key) {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(key));
  return name + std::string(kTextureCacheSuffix);
}

// Checks nothing itself: a chain that cacheableTexture refuses is still written out, but will not
// decode.
std::vector<uint8_t> encodeCompressedTexture(uint64_t key, const CompressedTexture& texture) {
  std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
  put64(out, key);
  put32(out, texture.internalFormat);
  put32(out, static_cast<uint32_t>(texture.levels.size()));
  put64(out, levelChecksum(texture));
  for (const CompressedLevel& level : texture.levels) {
    put32(out, static_cast<uint32_t>(level.width));
    put32(out, static_cast<uint32_t>(level.height));
    put32(out, static_cast<uint32_t>(level.bytes.size()));
    out.insert(out.end(), level.bytes.begin(), level.bytes.end());
  }
  return out;
}

bool decodeCompressedTexture(const uint8_t* bytes, size_t size, uint64_t key, LevelSides base,
                             CompressedTexture& texture) {
  // Cleared first, then filled as levels are read, so after a false return it may hold part of a
  // chain; use it only on true.
  texture = CompressedTexture{};
  if (size < sizeof kMagic || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return false;
  Reader in{bytes + sizeof kMagic, size - sizeof kMagic};
  uint64_t storedKey = 0, checksum = 0;
  uint32_t format = 0, count = 0;
  if (!in.get64(storedKey) || storedKey != key || !in.get32(format) || !in.get32(count) ||
      count == 0 || count > kMaxLevels || !in.get64(checksum))
    return false;
  texture.internalFormat = format;
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t w = 0, h = 0, length = 0;
    // The sides are bounded before they are cast to int32, and the length must match the format
    // and the bytes left before anything is copied.
    if (!in.get32(w) || !in.get32(h) || !in.get32(length) || w > kMaxTextureSide ||
        h > kMaxTextureSide ||
        length != compressedLevelBytes(format, static_cast<int32_t>(w), static_cast<int32_t>(h)) ||
        length > in.left)
      return false;
    texture.levels.push_back({static_cast<int32_t>(w), static_cast<int32_t>(h),
                              std::vector<uint8_t>(in.at, in.at + length)});
    in.at += length, in.left -= length;
  }
  // Bytes left over after the last level spoil the file as much as missing ones.
  if (in.left != 0 || !wholeChain(texture)) return false;
  // Level 0 is what GLU makes of this image, and every byte is the one written.
  const CompressedLevel& top = texture.levels[0];
  return top.width == base.width && top.height == base.height && levelChecksum(texture) == checksum;
}

bool cacheableTexture(const CompressedTexture& texture) {
  return wholeChain(texture);
}
