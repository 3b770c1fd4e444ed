// The entries of the targets over what other programs leave for us: a kept texture file, and
// the text of a command line, a dropped uri-list and user-dirs.dirs.
#include <algorithm>
#include <cstring>

#include "app/command_line.h"
#include "platform/uri_list.h"
#include "platform/user_dirs.h"
#include "scene/limits.h"
#include "scene/texture_cache.h"
#include "tests/fuzz/fuzz_entries.h"

namespace {

constexpr const char* kCacheDriver = "fuzz vendor|fuzz renderer|1.0|glu 1.3";
constexpr int kDefaultWidth = 312, kDefaultHeight = 213;
constexpr const char* kHome = "/home/user";

const TextureImage& cachedImage() {
  static const TextureImage image = [] {
    TextureImage i;
    i.width = 8;
    i.height = 4;
    i.bytesPerPixel = 3;
    i.pixelFormat = kFormatBgr;
    i.internalFormat = kFormatCompressedRgb;
    i.pixels = ZeroedArray<uint8_t>::allocate(8 * 4 * 3);
    for (size_t k = 0; k < i.pixels.size(); ++k) i.pixels[k] = static_cast<uint8_t>(k * 5);
    return i;
  }();
  return image;
}

std::string checkCommandLine(const std::string& text) {
  // argv cannot hold a NUL: the input's NULs part the arguments.
  std::vector<std::string> args;
  for (size_t at = 0; at <= text.size();) {
    const size_t end = std::min(text.find('\0', at), text.size());
    args.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  const CommandLine line = parseCommandLine(args, kDefaultWidth, kDefaultHeight);
  if ((line.action == CommandAction::kBadUsage) == line.error.empty())
    return "bad usage and its reason disagree: '" + line.error + "'";
  if (line.action != CommandAction::kRun) return {};
  if (line.clientWidth < 1 || line.clientHeight < 1 || line.clientWidth > kMaxClientSide ||
      line.clientHeight > kMaxClientSide)
    return "a client of " + std::to_string(line.clientWidth) + " x " +
           std::to_string(line.clientHeight);
  return {};
}

// A path the program may open: absolute, and nothing a system call would cut short.
std::string checkPath(const std::string& what, const std::string& path) {
  if (path.empty() || path[0] != '/') return what + " not absolute: " + path;
  if (path.find('\0') != std::string::npos) return what + " holding a NUL";
  return {};
}

std::string checkUriList(const std::string& text) {
  for (const std::string& path : platform::pathsFromUriList(text)) {
    const std::string broken = checkPath("a dropped path", path);
    if (!broken.empty()) return broken;
  }
  return {};
}

std::string checkUserDirs(const std::string& text) {
  const auto folder = platform::userDirFromConfig(text, "XDG_PICTURES_DIR", kHome);
  return folder ? checkPath("a pictures folder", *folder) : std::string();
}

}  // namespace

uint64_t cacheFuzzKey() {
  return textureCacheKey(kCacheDriver, cachedImage());
}

std::string fuzzCache(const uint8_t* data, size_t size) {
  const TextureImage& image = cachedImage();
  const LevelSides base = mipmapBaseSides(image.width, image.height, kMaxTextureSide);
  CompressedTexture texture;
  // A refused file's texture is dropped by the caller, whatever it holds.
  if (!decodeCompressedTexture(data, size, cacheFuzzKey(), base, texture)) return {};
  if (!cacheableTexture(texture)) return "a chain the cache would not keep";
  if (texture.levels[0].width != base.width || texture.levels[0].height != base.height)
    return "a chain of other sides than the image's";
  if (size > keptFileBytesAtMost(base)) return "a file longer than its texture can be";
  // Nothing but the file's own bytes, in its own order: it encodes back to itself.
  const std::vector<uint8_t> again = encodeCompressedTexture(cacheFuzzKey(), texture);
  if (again.size() != size || std::memcmp(again.data(), data, size) != 0)
    return "a texture that does not encode back to its file";
  return {};
}

std::string fuzzText(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % kTextParsers) {
    case 0:
      return checkCommandLine(text);
    case 1:
      return checkUriList(text);
    default:
      return checkUserDirs(text);
  }
}

CompressedTexture countingChain(uint32_t format, int32_t width, int32_t height) {
  CompressedTexture t;
  t.internalFormat = format;
  uint8_t next = 0;
  for (int32_t w = width, h = height;; w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) {
    CompressedLevel level{w, h, std::vector<uint8_t>(compressedLevelBytes(format, w, h))};
    for (uint8_t& b : level.bytes) b = next++;
    t.levels.push_back(level);
    if (w == 1 && h == 1) break;
  }
  return t;
}
