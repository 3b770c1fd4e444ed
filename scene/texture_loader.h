// Reading a TGA texture file into pixels ready for the driver.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
// The pixels that cut-short texture files of one scene lack, summed: past kCutShortBudget a
// further cut-short file is refused as a broken one is, so that headers alone cannot make the
// viewer hold gigabytes of black.
inline constexpr size_t kCutShortBudget = size_t{64} << 20;
struct CutShortBudget {
  size_t lacking = 0;  // bytes of black taken so far
};

TextureVerdict judgeTextureFile(const std::string& path, const TextureFile& file,
                                const TgaLimits& limits = {}, CutShortBudget* budget = nullptr);

// The log line of a texture that failed: "LoadTextureTGA(<path>): <why>".
std::string textureFailureLine(const std::string& path, const std::string& why);

// Reads and parses the texture file at `filename` (a full path) within `limits`; every problem
// goes to `writeLog`, naming the file. kImage when there is something to upload.
TgaParse decodeTextureFile(const std::string& filename, const LogSink& writeLog,
                           const TgaLimits& limits = {}, CutShortBudget* budget = nullptr);
