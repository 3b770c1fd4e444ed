// importModel and importModelFromMemory: the import in a child process of its own, its result
// in shared memory the parent then owns.
#include <csignal>
#include <cstdlib>
#include <vector>

#include "import/assimp_read.h"
#include "import/model_import.h"
#include "import/result_transfer.h"
#include "platform/child_process.h"
#include "platform/environment.h"
#include "platform/files.h"

namespace {

// CPU time an import may take: ample for honest models (an 87 MB OBJ takes about a second).
constexpr int kBaseCpuSeconds = 20;
constexpr int64_t kFileBytesPerCpuSecond = int64_t{4} << 20;
// The wall-clock bound is this many times the CPU bound: a busy machine shares its cores.
constexpr int kWallPerCpu = 2;

// A status of the child that wrote no result on purpose.
constexpr int kFaultNoResult = 3;

// Test-only: TEXCOORD_IMPORT_FAULT makes the child fail on purpose the way its value says
// (segv, abort, exit, garbage, cpu, memory), so the parent's side of each can be seen.
int injectedFault(platform::SharedFile& file) {
  const std::string fault = platform::environmentValue("TEXCOORD_IMPORT_FAULT");
  if (fault == "segv") std::raise(SIGSEGV);
  if (fault == "abort") std::abort();
  if (fault == "exit") return kFaultNoResult;
  if (fault == "garbage") {
    const std::vector<uint8_t> junk(4096, 0xA5);
    return file.write(0, junk.data(), junk.size()) ? platform::kChildDone : kFaultNoResult;
  }
  if (fault == "cpu") {
    volatile bool spin = true;
    while (spin) {
    }
  }
  if (fault == "memory")
    for (;;) new char[1 << 20]{1};
  return -1;
}

// The options as the child uses them: it ends right after, so it frees nothing of the read.
ImportOptions inChild(ImportOptions options) {
  options.leaveReaderToExit = true;
  return options;
}

platform::ChildLimits importLimits(int64_t fileBytes, const ImportOptions& options) {
  platform::ChildLimits limits;
  limits.addressSpaceBytes =
      options.readBudget ? options.readBudget : defaultReadBudget(static_cast<uint64_t>(fileBytes));
  limits.cpuSeconds = kBaseCpuSeconds + static_cast<int>(fileBytes / kFileBytesPerCpuSecond);
  limits.wallSeconds = kWallPerCpu * limits.cpuSeconds;
  return limits;
}

// Runs `import` in a child and takes over what it left; `name` names the model in messages.
template <class Import>
ImportResult isolate(const std::string& name, int64_t fileBytes, const ImportOptions& options,
                     const Import& import) {
  platform::SharedFile file("texcoord-import");
  if (!file.ok()) {
    ImportResult out;
    out.error = name + ": no shared memory for the importer: " + file.problem();
    return out;
  }
  const platform::ChildEnd end = platform::runInChild(
      importLimits(fileBytes, options),
      [&]() -> int {
        const int fault = injectedFault(file);
        if (fault >= 0) return fault;
        // Left for the process's end, as assimp's scene is: the child ends once it is written.
        const auto* result = new ImportResult(
            import([&](int32_t vertices) { return mapSceneArrays(file, vertices); }));
        return writeSharedResult(file, *result) ? platform::kChildDone : kFaultNoResult;
      },
      &file);
  if (end.done) return readSharedResult(file, name);
  ImportResult out;
  out.error = name + ": the importer " + end.failure;
  return out;
}

}  // namespace

ImportResult importModel(const std::string& path, const ImportOptions& options) {
  const int64_t length = platform::fileLength(path);
  if (length < 0) {
    ImportResult out;
    out.error = path + ": " + modelFileProblem(length);
    return out;
  }
  return isolate(path, length, options, [&](const SceneAllocator& allocate) {
    return importModelHere(path, inChild(options), allocate);
  });
}

ImportResult importModelFromMemory(const uint8_t* data, size_t size, const std::string& name,
                                   const ImportOptions& options) {
  return isolate(name, static_cast<int64_t>(size), options, [&](const SceneAllocator& allocate) {
    return importModelFromMemoryHere(data, size, name, inChild(options), allocate);
  });
}
