#include "app/picture_open.h"

#include <chrono>
#include <system_error>
#include <utility>

#include "app/frmMain.h"
#include "platform/clock.h"
#include "platform/memory.h"
#include "platform/text.h"

std::future<PictureOpen> openPictureScene(SceneSource source, bool keepMessages) {
  auto open = [source = std::move(source), keepMessages] {
    PictureOpen out;
    const LogSink log = [&out, keepMessages](const std::string& message) {
      if (keepMessages) out.messages.push_back(message);
    };
    OpenProgress progress;
    const uint32_t started = platform::tickCount();
    out.ok = source.open(out.problem, log, progress);
    out.openMs = static_cast<int64_t>(platform::tickCount() - started);
    return out;
  };
  // Without a thread to spare it runs when the picture waits for it, as if in turn.
  try {
    return std::async(std::launch::async, open);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, std::move(open));
  }
}

bool frmMain::takePictureScene(std::string& failure) {
  if (!pictureOpen.valid()) return true;
  // An import outlasts the context. The wait faults in the heap memory the driver will bin the
  // model's triangles into, until the import is done.
  platform::WarmHeap warm;
  while (pictureOpen.wait_for(std::chrono::seconds(0)) == std::future_status::timeout &&
         platform::warmHeapStep(warm)) {
  }
  platform::releaseWarmHeap(warm);
  PictureOpen opened = pictureOpen.get();
  if (opened.ok) {
    if (sceneSource.model) importMs = opened.openMs;
    // The log file is chosen after this; what the open said waits for it.
    openMessages = std::move(opened.messages);
    return true;
  }
  // The failure itself is said once, by the caller, not as a warning too.
  for (const std::string& message : opened.messages)
    if (message.find(opened.problem) == std::string::npos)
      platform::printLine(stderr, "texcoord-viewer: ", message);
  failure = opened.problem;
  return false;
}
