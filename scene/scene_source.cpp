#include "scene/scene_source.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/files.h"
#include "platform/memory.h"
#include "scene/texture_slots.h"

SceneSource folderScene(const std::string& folder) {
  SceneSource source;
  // What the scene's cut-short textures lack, counted afresh at every load. Every load decodes
  // slot 0 first, on the thread that draws; an open of the next scene may run beside it.
  const auto budget = std::make_shared<CutShortBudget>();
  source.open = [folder](std::string& problem, const LogSink&, OpenProgress&) {
    std::string why;
    if (platform::inspectPath(folder, why) != platform::PathKind::kFolder) {
      problem = "Open(" + folder + "): " + (why.empty() ? "not a folder" : why);
      return false;
    }
    why = sceneMemoryProblem(folder, platform::physicalMemoryBytes());
    if (why.empty()) return true;
    problem = "Open(" + folder + "): " + why;
    return false;
  };
  source.decodeTexture = [folder, budget](int32_t slot, const TgaLimits& limits,
                                          const LogSink& log) {
    if (slot == 0) *budget = CutShortBudget{};
    SlotTexture texture;
    texture.file = platform::joinPath(folder, textureFileName(slot));
    TgaParse parse = decodeTextureFile(texture.file, log, limits, budget.get());
    texture.found = parse.outcome == TgaOutcome::kImage;
    texture.image = std::move(parse.image);
    return texture;
  };
  source.loadGeometry = [folder](std::string& problem, const LogSink& log) {
    SceneGeometry scene = loadSceneGeometry(folderSource(folder), problem);
    if (!problem.empty())
      problem = "LoadScene(" + platform::joinPath(folder, kGeometryFileNames[kVerticesFile]) +
                "): " + problem;
    if (scene.vertexCount > 0)
      for (const std::string& line : geometryFileNotes(folder, scene.vertexCount)) log(line);
    return scene;
  };
  return source;
}

namespace {

// Files shorter than this are never called sparse: their blocks are few either way.
constexpr int64_t kSparseFromBytes = 65536;

}  // namespace

std::vector<std::string> geometryFileNotes(const std::string& folder, int32_t vertexCount) {
  std::vector<std::string> notes;
  for (int f = 0; f < kGeometryFileCount; ++f) {
    const std::string path = platform::joinPath(folder, kGeometryFileNames[f]);
    const std::string line = "LoadScene(" + path + "): ";
    const int64_t length = platform::fileLength(path);
    if (length == platform::kNotAFile) {
      // The vertex file's own problem is the scene's; the others read as zeros.
      if (f != kVerticesFile) notes.push_back(line + "not a regular file; its values read as zero");
      continue;
    }
    if (length <= 0) continue;
    if (f == kVerticesFile && length % kGeometryRecordBytes[f] != 0)
      notes.push_back(line + std::to_string(length) + " bytes are not whole " +
                      std::to_string(kGeometryRecordBytes[f]) + "-byte vertices: rounded to " +
                      std::to_string(vertexCount) + " vertices, what the file lacks read as zero");
    // A block or two short is a file system's rounding; under half is mostly holes.
    const int64_t stored = platform::fileStoredBytes(path);
    if (length > kSparseFromBytes && stored >= 0 && stored < length / 2)
      notes.push_back(line + "a sparse file: " + std::to_string(length) + " bytes of which " +
                      std::to_string(stored) + " are stored; its holes read as zero");
  }
  return notes;
}

std::string sceneMemoryProblem(const std::string& folder, uint64_t memoryBytes) {
  if (memoryBytes == 0) return {};
  const int64_t length =
      platform::fileLength(platform::joinPath(folder, kGeometryFileNames[kVerticesFile]));
  const int32_t vertices = vertexCountForLength(length);
  // A count past the arrays' bound is refused by the geometry's own load, naming the file.
  const uint64_t geometry = vertices > 0 ? static_cast<uint64_t>(sceneBytes(vertices)) : 0;
  // What the files hold counts whole; the black of cut-short files only up to its budget.
  uint64_t textures = 0, lacking = 0;
  for (int32_t slot = 0; slot < kTextureSlots; ++slot) {
    uint8_t bytes[kTgaHeaderBytes];
    TgaHeader header;
    const std::string path = platform::joinPath(folder, textureFileName(slot));
    const int64_t fileBytes = platform::fileLength(path);
    if (fileBytes < int64_t(kTgaHeaderBytes) ||
        platform::readBlock(path, bytes, sizeof bytes) != int64_t(sizeof bytes) ||
        !readTgaHeader(bytes, sizeof bytes, header))
      continue;
    const size_t black = tgaBytesLacking(header, fileBytes);
    textures += tgaImageBytes(header) - black;
    lacking += black;
  }
  textures += std::min<uint64_t>(lacking, kCutShortBudget);
  if (geometry + textures <= memoryBytes) return {};
  return "the scene needs " + std::to_string((geometry + textures) >> 20) + " MiB (" +
         std::to_string(geometry >> 20) + " MiB for the " + std::to_string(vertices) +
         " vertices of " + kGeometryFileNames[kVerticesFile] + ", " +
         std::to_string(textures >> 20) + " MiB for its textures), more than this machine's " +
         std::to_string(memoryBytes >> 20) + " MiB";
}

bool folderHoldsScene(const std::string& folder) {
  for (const char* name : kGeometryFileNames)
    if (platform::fileExists(platform::joinPath(folder, name))) return true;
  return false;
}
