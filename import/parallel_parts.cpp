#include "import/parallel_parts.h"

#include <system_error>
#include <thread>

#include "platform/cores.h"

int partsForTriangles(int64_t triangles) {
  if (triangles < kMinParallelTriangles) return 1;
  return std::clamp(platform::usableCores(), 1, kMaxParts);
}

void runParts(int parts, const std::function<void(int part)>& work) {
  std::vector<std::thread> threads;
  std::vector<int> leftOver;
  for (int part = 1; part < parts; ++part) {
    try {
      threads.emplace_back(work, part);
    } catch (const std::system_error&) {
      leftOver.push_back(part);
    }
  }
  if (parts > 0) work(0);
  for (int part : leftOver) work(part);
  for (std::thread& t : threads) t.join();
}
