// Opening a scene beside the frame loop: the source's open (a model's import) and its geometry
// run on a thread of their own, one at a time, while the window keeps drawing and answering;
// the frame loop takes what they gave and shows it on its own thread.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scene/geometry.h"
#include "scene/scene_source.h"

// A scene asked for: a drop, a reload, the PATH of the command line.
struct SceneRequest {
  SceneSource source;
  std::string path;      // what was dropped, watched once it is shown; empty for a reload
  std::string name;      // what the progress panel calls it
  std::string caption;   // the window's caption once it is shown; empty: the caption stays
  bool toStart = false;  // the camera goes back to the start once it is shown
};

// What opening a request gave.
struct OpenedScene {
  SceneRequest request;
  bool ok = false;
  std::string problem;           // the log line when !ok
  SceneGeometry geometry;        // the arrays and batches when ok
  std::vector<std::string> log;  // what the open logged on its way, in order
  int64_t openMs = -1;           // how long the open and the geometry took
};

struct PendingImport {
  struct Opening {
    std::string name;
    std::shared_ptr<OpenProgress> progress;
    std::future<OpenedScene> result;
  };
  std::optional<Opening> running;    // on its thread until its result is taken
  std::optional<SceneRequest> next;  // asked for while the running one was still ending
};

// Opens `request` in place of whatever is pending: a running opening is told to stop and what
// it gives is dropped; the newest request starts once the running one has ended.
void requestScene(PendingImport& pending, SceneRequest request);

// The opening that has finished, once; nothing while it runs or when it was replaced. Starts
// the request that waited for it. Called by the frame loop once a frame.
std::optional<OpenedScene> takeOpenedScene(PendingImport& pending);

// Blocks until the scene asked for last is opened (nothing when none is pending): for a caller
// with nothing to draw meanwhile.
std::optional<OpenedScene> waitForOpenedScene(PendingImport& pending);

// True from a request until its scene is taken, or until it is found replaced.
bool scenePending(const PendingImport& pending);

// What the progress panel shows: the name and percent of the opening that runs, once it has
// said how far it is (a model's import does; a folder's quick read does not). False otherwise,
// and while a replaced opening is still ending.
bool pendingProgress(const PendingImport& pending, std::string& name, int& percent);

// Tells the running opening to stop, waits a moment for it to have ended its helper, and
// forgets what waits: the program is ending.
void abandonPendingImport(PendingImport& pending);
