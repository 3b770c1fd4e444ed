#include "scene/texture_loader.h"

#include <algorithm>
#include <utility>

#include "platform/files.h"

namespace {

// Reads up to `capacity` bytes of the file into `file.bytes`; false with the reason on failure.
bool readInto(const std::string& path, size_t capacity, TextureFile& file) {
  file.bytes.assign(capacity, 0);
  const int64_t got =
      capacity > 0 ? platform::readBlock(path, file.bytes.data(), capacity, &file.error) : 0;
  if (got < 0) {
    file.state = TextureFile::State::kUnreadable;
    file.bytes.clear();
    return false;
  }
  file.bytes.resize(static_cast<size_t>(got));
  return true;
}

}  // namespace

std::string textureFailureLine(const std::string& path, const std::string& why) {
  return "LoadTextureTGA(" + path + "): " + why;
}

TextureFile readTextureFile(const std::string& path, const TgaLimits& limits) {
  TextureFile file;
  file.length = platform::fileLength(path);
  if (file.length == platform::kNoFile) return file;
  file.state = TextureFile::State::kRead;
  // The header says how much of the file the image needs; a longer file is read no further,
  // and a short one costs no more than its own length.
  if (!readInto(path, kTgaHeaderBytes, file)) return file;
  TgaHeader header;
  if (!readTgaHeader(file.bytes.data(), file.bytes.size(), header)) return file;
  const size_t wanted = tgaBytesWanted(header, limits);
  const size_t held = file.length > 0 ? static_cast<size_t>(file.length) : 0;
  const size_t capacity = std::min(wanted, held);
  if (capacity > file.bytes.size()) readInto(path, capacity, file);
  return file;
}

namespace {

// Why a cut-short file would take the scene past its budget of black; empty when it may load,
// and then what it lacks is counted.
std::string overBudget(const TextureFile& file, const TgaLimits& limits, CutShortBudget* budget) {
  TgaHeader header;
  if (!budget || !readTgaHeader(file.bytes.data(), file.bytes.size(), header)) return {};
  const size_t lacking = tgaBytesLacking(header, file.length, limits);
  if (lacking == 0) return {};
  if (budget->lacking + lacking > kCutShortBudget)
    return "cut short: its " + std::to_string(file.length) + " bytes leave " +
           std::to_string(lacking >> 10) + " KiB of the image black, more than the " +
           std::to_string((kCutShortBudget - budget->lacking) >> 10) + " KiB left of the " +
           std::to_string(kCutShortBudget >> 20) +
           " MiB the scene's cut-short textures may lack together";
  budget->lacking += lacking;
  return {};
}

}  // namespace

TextureVerdict judgeTextureFile(const std::string& path, const TextureFile& file,
                                const TgaLimits& limits, CutShortBudget* budget) {
  TextureVerdict verdict;
  switch (file.state) {
    case TextureFile::State::kMissing:
      verdict.log.push_back("Texture Lost: " + path);
      return verdict;
    case TextureFile::State::kUnreadable:
      verdict.log.push_back(textureFailureLine(path, file.error));
      return verdict;
    case TextureFile::State::kRead:
      break;
  }
  if (const std::string why = overBudget(file, limits, budget); !why.empty()) {
    verdict.log.push_back(textureFailureLine(path, why));
    return verdict;
  }
  verdict.parse = parseTga(file.bytes.data(), file.bytes.size(), limits);
  if (verdict.parse.outcome != TgaOutcome::kImage)
    verdict.log.push_back(textureFailureLine(path, verdict.parse.reason));
  else if (!verdict.parse.note.empty())
    verdict.log.push_back(textureFailureLine(path, verdict.parse.note));
  return verdict;
}

TgaParse decodeTextureFile(const std::string& filename, const LogSink& writeLog,
                           const TgaLimits& limits, CutShortBudget* budget) {
  TextureVerdict verdict =
      judgeTextureFile(filename, readTextureFile(filename, limits), limits, budget);
  for (const std::string& line : verdict.log) writeLog(line);
  return std::move(verdict.parse);
}
