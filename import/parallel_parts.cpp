/*
 * Sizes an import's split by triangle and core counts.
 */
#include "import/parallel_parts.h"

#include "platform/cores.h"

int partsForTriangles(int64_t triangles) {
  if (triangles < kMinParallelTriangles) return 1;
  // A core count of 0 still gives one part.
  return std::clamp(platform::usableCores(), 1, kMaxParts);
}
