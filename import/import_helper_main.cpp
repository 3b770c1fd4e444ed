// texcoord-import-helper: imports one model for the process that started it, into the shared
// file it was handed, saying how far it is on its message pipe. Run only by importModel.
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "import/import_helper.h"
#include "import/result_transfer.h"
#include "platform/environment.h"

namespace {

// Exit statuses of a helper that wrote no result.
constexpr int kBadCommandLine = 2;
constexpr int kNoResult = 3;

// The smallest rise of the fraction done worth a message.
constexpr float kProgressStep = 0.01f;

bool send(const ImportMessage& m) {
  size_t done = 0;
  while (done < m.size()) {
    const ssize_t n = write(platform::kChildMessages, m.data() + done, m.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Test-only: TEXCOORD_IMPORT_FAULT makes the helper fail on purpose the way its value says,
// so the parent's side of each can be seen. Before the import: segv, abort, exit, cpu, memory,
// garbage (junk for a result), messages (junk on the pipe). -1 when there is none of these.
// hold:FILE says a quarter is done and waits for FILE to exist, then imports as usual: an
// import that runs for as long as a test needs.
int faultBefore(const std::string& fault, platform::SharedFile& file) {
  const std::string hold = "hold:";
  if (fault.compare(0, hold.size(), hold) == 0) {
    constexpr float kHeldAt = 0.25f;
    constexpr timespec kHoldPoll = {0, 10'000'000};
    if (!send(progressMessage(kHeldAt))) return kNoResult;
    while (access(fault.c_str() + hold.size(), F_OK) != 0) nanosleep(&kHoldPoll, nullptr);
  }
  if (fault == "segv") std::raise(SIGSEGV);
  if (fault == "abort") std::abort();
  if (fault == "exit") return kNoResult;
  if (fault == "garbage") {
    const std::vector<uint8_t> junk(4096, 0xA5);
    return file.write(0, junk.data(), junk.size()) && send(reportMessage()) ? 0 : kNoResult;
  }
  if (fault == "messages") {
    const ImportMessage junk = {1, 2, 3, 4, 5, 6, 7, 8};
    return send(junk) ? 0 : kNoResult;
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

// After the report, with the arrays still mapped for writing: rewrite (spoils the batch
// table), shrink (cuts the file to one page), grow (a sparse terabyte).
void faultAfter(const std::string& fault, platform::SharedFile& file, ImportResult& result) {
  if (fault == "rewrite" && result.geometry.batches.size() > 1)
    result.geometry.batches[1].count = 0x7fffffff;
  if (fault == "rewrite" && result.compact.batches.size() > 1)
    result.compact.batches[1].count = 0x7fffffff;
  if (fault == "shrink") file.resize(platform::pageBytes());
  if (fault == "grow") file.resize(uint64_t{1} << 40);
}

ImportResult runImport(const std::string& from, const std::string& name,
                       const ImportOptions& options, platform::SharedFile& file) {
  SceneAllocator allocate = [&](int32_t n) { return mapSceneArrays(file, n); };
  allocate.compact = [&](int64_t unique, int32_t n) {
    send(sizeMessage(n));
    return mapCompactArrays(file, unique, n);
  };
  float sent = -1.0f;
  const ImportProgress progress = [&](float fraction) {
    if (fraction < sent + kProgressStep) return;
    sent = fraction;
    send(progressMessage(fraction));
  };
  if (from == kHelperFromFile) return importModelHere(name, options, allocate, progress);
  platform::SharedFile input = platform::SharedFile::adopt(kHelperInput);
  const int64_t size = input.size();
  const auto bytes = static_cast<size_t>(size > 0 ? size : 0);
  const void* data = input.map(0, bytes, platform::Mapping::kRead);
  if (bytes > 0 && !data) {
    ImportResult out;
    out.error = name + ": the model's bytes cannot be mapped";
    return out;
  }
  // The mapping stays for the process's life: assimp's scene may point into it.
  return importModelFromMemoryHere(static_cast<const uint8_t*>(data), bytes, name, options,
                                   allocate, progress);
}

}  // namespace

int main(int argc, char** argv) {
  if (!platform::enterChild()) return platform::kChildOrphaned;
  // The heap grows as the allocator grows it: grown in large steps, it cost our own readers of a
  // million-triangle GLB 20 ms and gave assimp's readers nothing measurable.
  if (argc < 3) return kBadCommandLine;
  const std::string from = argv[1], name = argv[2];
  ImportOptions options;
  std::string error;
  if ((from != kHelperFromFile && from != kHelperFromMemory) ||
      !parseHelperOptions(std::vector<std::string>(argv + 3, argv + argc), options, error))
    return kBadCommandLine;
  platform::SharedFile file = platform::SharedFile::adopt(kHelperResult, kResultPieces);
  if (!file.ok()) return kBadCommandLine;
  const std::string fault = platform::environmentValue("TEXCOORD_IMPORT_FAULT");
  const int early = faultBefore(fault, file);
  if (early >= 0) _exit(early);
  // Left for the process's end, as assimp's scene is: the helper ends once it is written.
  auto* result = new ImportResult(runImport(from, name, options, file));
  if (!writeSharedResult(file, *result)) _exit(kNoResult);
  if (fault == "rewrite" || fault == "shrink" || fault == "grow") {
    if (!send(reportMessage())) _exit(kNoResult);
    faultAfter(fault, file, *result);
    _exit(0);
  }
  // The arrays' mappings go before the report, so that the parent can seal the file at once.
  result->geometry = SceneGeometry{};
  result->compact = CompactScene{};
  _exit(send(reportMessage()) ? 0 : kNoResult);
}
