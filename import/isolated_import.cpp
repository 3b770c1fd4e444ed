// importModel and importModelFromMemory: the import in a helper program executed afresh for it,
// its result in shared memory the parent seals, checks and then owns.
#include <algorithm>
#include <memory>

#include "import/assimp_read.h"
#include "import/import_helper.h"
#include "import/model_import.h"
#include "import/result_transfer.h"
#include "import/scene_reserve.h"
#include "platform/child_process.h"
#include "platform/files.h"

namespace {

// CPU time an import may take: ample for honest models (an 87 MB OBJ takes about a second),
// and at most kMostCpuSeconds whatever the file.
constexpr int kBaseCpuSeconds = 20;
constexpr int64_t kFileBytesPerCpuSecond = int64_t{4} << 20;
constexpr int kMostCpuSeconds = 600;
// The wall-clock bound is this many times the CPU bound: a busy machine shares its cores.
constexpr int kWallPerCpu = 2;

ImportResult failed(const std::string& why, bool stopped = false) {
  ImportResult out;
  out.error = why;
  out.stopped = stopped;
  return out;
}

// The file the helper leaves its result in: in pieces, or in one where this process may not
// open that many descriptors (the pieces, and their copies while the helper starts) with room
// to spare.
constexpr int kSpareDescriptors = 256;
platform::SharedFile resultFile() {
  if (platform::descriptorLimit() > kHelperResult + 2 * kResultPieces + kSpareDescriptors) {
    platform::SharedFile pieces("texcoord-import", kResultPieces);
    if (pieces.ok()) return pieces;
  }
  return platform::SharedFile("texcoord-import");
}

std::string helperPath() {
  return platform::joinPath(platform::programFolder(), kImportHelperProgram);
}

// Runs the helper with `args` (and the model's bytes in `input`, when it reads from memory)
// and takes over what it left; `name` names the model in messages.
ImportResult isolate(const std::string& name, int64_t storedBytes, const ImportOptions& options,
                     const ImportControl& control, std::vector<std::string> args,
                     const platform::SharedFile* input) {
  platform::SharedFile file = resultFile();
  if (!file.ok()) return failed(name + ": no shared memory for the importer: " + file.problem());
  std::vector<platform::ChildDescriptor> handed;
  if (input) handed.push_back({input->descriptor(), kHelperInput});
  for (int piece = 0; piece < file.pieces(); ++piece)
    handed.push_back({file.descriptor(piece), kHelperResult + piece});
  appendHelperOptions(options, args);
  platform::Child helper;
  std::string problem;
  if (!helper.start(helperPath(), args, handed, importLimits(storedBytes, options), problem))
    return failed(name + ": the importer " + problem);

  ImportMessages heard;
  SceneReserve reserve;
  float shown = -1.0f;
  const platform::ChildEnd end = helper.waitForReport(
      [&](const uint8_t* bytes, size_t size) {
        const platform::ChildHeard h = heard.take(bytes, size);
        if (heard.vertexCount() > 0) reserve.start(heard.vertexCount());
        if (control.progress && heard.progress() != shown)
          control.progress(shown = heard.progress());
        return h;
      },
      control.cancel);
  if (end.cancelled) return failed(name + ": the import was stopped", true);
  if (!end.reported) return failed(name + ": the importer " + end.failure);
  // The helper lets go of its writable mappings before it reports; one that kept them may
  // still change the file, which is read only once the helper has ended.
  if (!file.seal(problem)) {
    const platform::ChildEnd ended = helper.waitForEnd(control.cancel);
    if (ended.cancelled) return failed(name + ": the import was stopped", true);
  }
  ImportResult out = readSharedResult(file, heard.bytes(), name, &reserve);
  // Closing the file frees the pages of a compact result: that need not hold up the caller.
  auto held = std::make_shared<platform::SharedFile>(std::move(file));
  platform::letGoInBackground([held]() mutable { held.reset(); });
  return out;
}

}  // namespace

platform::ChildLimits importLimits(int64_t storedBytes, const ImportOptions& options) {
  const uint64_t stored = storedBytes > 0 ? static_cast<uint64_t>(storedBytes) : 0;
  platform::ChildLimits limits;
  limits.addressSpaceBytes = options.readBudget ? options.readBudget : defaultReadBudget(stored);
  const uint64_t extra = stored / static_cast<uint64_t>(kFileBytesPerCpuSecond);
  limits.cpuSeconds = kBaseCpuSeconds + static_cast<int>(std::min<uint64_t>(
                                            extra, kMostCpuSeconds - kBaseCpuSeconds));
  limits.wallSeconds = kWallPerCpu * limits.cpuSeconds;
  return limits;
}

ImportResult importModel(const std::string& path, const ImportOptions& options,
                         const ImportControl& control) {
  const int64_t length = platform::fileLength(path);
  if (length < 0) return failed(path + ": " + modelFileProblem(length));
  return isolate(path, platform::fileStoredBytes(path), options, control, {kHelperFromFile, path},
                 nullptr);
}

ImportResult importModelFromMemory(const uint8_t* data, size_t size, const std::string& name,
                                   const ImportOptions& options, const ImportControl& control) {
  // The model's bytes reach the helper in a file of their own, sealed: it reads, never writes.
  platform::SharedFile input("texcoord-import-input");
  std::string problem;
  if (!input.ok() || !input.write(0, data, size) || !input.seal(problem))
    return failed(
        name + ": no shared memory for the importer: " + (input.ok() ? problem : input.problem()));
  return isolate(name, static_cast<int64_t>(size), options, control, {kHelperFromMemory, name},
                 &input);
}
