#include "import/scene_reserve.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/child_process.h"
#include "platform/cores.h"
#include "platform/memory.h"

namespace {

// Half the cores, at most this many, and one for each kBytesPerThread: the helper is at work on
// the others, and a thread costs more than it gives a small scene. Eight faulted in a
// million-triangle scene's 168 MB in about 15 ms beside it.
constexpr int kMostThreads = 8;
constexpr uint64_t kBytesPerThread = uint64_t{16} << 20;
// The reserve is at most this share of the machine's memory (a half).
constexpr uint64_t kMostShareOfMemory = 2;
// Pages faulted in between two looks at whether to stop.
constexpr size_t kPagesBetweenLooks = 256;

}  // namespace

SceneReserve::~SceneReserve() {
  stop();
}

void SceneReserve::start(int32_t vertexCount) {
  if (started_) return;
  started_ = true;
  // The count is only the helper's word: it may make this process fault in at most half the
  // machine (the most the helper's own reading may take), never what a scene could need.
  const uint64_t memory = platform::physicalMemoryBytes();
  if (!sceneSizeProblem(vertexCount, memory).empty() ||
      static_cast<uint64_t>(sceneBytes(vertexCount)) > memory / kMostShareOfMemory)
    return;
  scene_ = allocateScene(vertexCount);
  if (scene_.vertexCount != vertexCount) return;
  struct Array {
    volatile uint8_t* data;
    size_t bytes;
  };
  const auto array = [](auto& a) {
    return Array{reinterpret_cast<volatile uint8_t*>(a.data()), a.bytes()};
  };
  const std::vector<Array> arrays = {array(scene_.vertices), array(scene_.normals),
                                     array(scene_.colors), array(scene_.texCoords),
                                     array(scene_.textureIds)};
  const size_t page = platform::pageBytes();
  const auto bySize = static_cast<int>(
      std::min<uint64_t>(static_cast<uint64_t>(sceneBytes(vertexCount)) / kBytesPerThread, 64));
  const int threads = std::clamp(std::min(platform::usableCores() / 2, bySize), 1, kMostThreads);
  for (int t = 0; t < threads; ++t)
    threads_.emplace_back([this, arrays, page, t, threads] {
      for (const Array& a : arrays) {
        const size_t pages = (a.bytes + page - 1) / page;
        const size_t from = pages * t / threads, to = pages * (t + 1) / threads;
        for (size_t p = from; p < to; ++p) {
          if ((p - from) % kPagesBetweenLooks == 0 && stopping_.load(std::memory_order_relaxed))
            return;
          // calloc's pages read as zero: writing a zero keeps them so.
          a.data[p * page] = 0;
        }
      }
    });
}

void SceneReserve::stop() {
  stopping_ = true;
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

SceneGeometry SceneReserve::take(int32_t vertexCount) {
  stop();
  if (scene_.vertexCount > 0 && scene_.vertexCount == vertexCount) return std::move(scene_);
  scene_ = SceneGeometry{};
  return allocateScene(vertexCount);
}
