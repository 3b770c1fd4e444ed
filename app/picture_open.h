// The scene of a picture (--output, a thumbnail) opened on a thread of its own while the GL
// context is made: a model's import takes longer than the context, and neither needs the other.
#pragma once

#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "scene/scene_source.h"

// What opening a picture's scene gave.
struct PictureOpen {
  bool ok = false;
  std::string problem;                // the reason when !ok
  std::vector<std::string> messages;  // what the open logged, in order; none when not kept
  int64_t openMs = -1;                // how long the open took
};

// Starts `source`'s open on a thread of its own. The source's state is shared with its copies,
// so the caller's copy is opened once the result is ready; it is not used until then. With
// `keepMessages` false what the open logs is dropped.
std::future<PictureOpen> openPictureScene(SceneSource source, bool keepMessages);
