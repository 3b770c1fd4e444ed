// Large imports split into consecutive parts worked on by threads at once: the kernel's
// faulting-in of fresh output pages scales across cores, one thread's does not.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/cores.h"

// Below this many triangles one thread does it all: threads would cost more than they give.
inline constexpr int64_t kMinParallelTriangles = 100'000;
// Faulting in fresh pages kept scaling up to the 6 cores measured (4.3 x one); a bound for more.
inline constexpr int kMaxParts = 16;

// How many parts an import of `triangles` is split into: 1 for a small model, else one per
// core the process may run on, at most kMaxParts.
int partsForTriangles(int64_t triangles);

// Start of part `part` of `parts` over [0, count); part `parts` starts at `count`.
inline int64_t partBegin(int64_t count, int parts, int part) {
  return platform::partStart(count, parts, part);
}

// Lists laid end to end, list k holding the items [starts[k], starts[k + 1]): calls
// visit(k, first, last) with list-local bounds for each list that [from, to) covers, in order.
template <class Visit>
void forEachPiece(const std::vector<int64_t>& starts, int64_t from, int64_t to, Visit visit) {
  if (from >= to) return;
  size_t k = std::upper_bound(starts.begin(), starts.end(), from) - starts.begin() - 1;
  for (; k + 1 < starts.size() && starts[k] < to; ++k) {
    const int64_t first = std::max(from, starts[k]), last = std::min(to, starts[k + 1]);
    if (first < last) visit(k, first - starts[k], last - starts[k]);
  }
}
