// The parent's arrays for a result it will lay out, made ready while the helper is still at work:
// allocated for the vertices the helper says its scene holds and their pages faulted in on a few
// threads of their own, so that the layout then writes to memory that is already there. A fresh
// page costs the kernel more than the writing of it.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "scene/geometry.h"

class SceneReserve {
 public:
  SceneReserve() = default;
  SceneReserve(const SceneReserve&) = delete;
  SceneReserve& operator=(const SceneReserve&) = delete;
  ~SceneReserve();

  // Starts making arrays for N vertices ready, the first time it is called; a count whose
  // arrays would take more than half the machine's memory is ignored (take then allocates).
  void start(int32_t vertexCount);

  // The arrays for N vertices: those made ready when they were made for N, else new ones (the
  // reserve then let go of). The threads are stopped first, where they are.
  SceneGeometry take(int32_t vertexCount);

 private:
  void stop();

  SceneGeometry scene_;
  std::vector<std::thread> threads_;
  std::atomic<bool> stopping_{false};
  bool started_ = false;
};
