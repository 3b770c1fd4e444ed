#include "app/pending_import.h"

#include <thread>
#include <utility>

#include "platform/clock.h"

namespace {

// How long the program's end waits for a stopped import to have ended its helper.
constexpr std::chrono::milliseconds kAbandonWait{1000};

// Runs on the opening's own thread: everything it touches is its own or atomic.
OpenedScene openScene(SceneRequest request, const std::shared_ptr<OpenProgress>& progress) {
  OpenedScene out;
  const LogSink log = [&out](const std::string& line) { out.log.push_back(line); };
  const uint32_t started = platform::tickCount();
  if (request.source.open(out.problem, log, *progress) && !progress->stop.cancelled()) {
    out.geometry = request.source.loadGeometry(out.problem, log);
    out.ok = out.geometry.vertexCount > 0;
  }
  out.openMs = static_cast<int64_t>(platform::tickCount() - started);
  out.request = std::move(request);
  return out;
}

void start(PendingImport& pending, SceneRequest request) {
  PendingImport::Opening opening;
  opening.name = request.name;
  opening.progress = std::make_shared<OpenProgress>();
  std::promise<OpenedScene> promise;
  opening.result = promise.get_future();
  // Detached, so that neither a newer request nor the program's end waits for a slow import.
  std::thread([promise = std::move(promise), request = std::move(request),
               progress = opening.progress]() mutable {
    promise.set_value(openScene(std::move(request), progress));
  }).detach();
  pending.running = std::move(opening);
}

bool ready(const std::future<OpenedScene>& result) {
  return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace

void requestScene(PendingImport& pending, SceneRequest request) {
  if (!pending.running) {
    start(pending, std::move(request));
    return;
  }
  pending.running->progress->stop.cancel();
  pending.next = std::move(request);
}

std::optional<OpenedScene> takeOpenedScene(PendingImport& pending) {
  if (!pending.running || !ready(pending.running->result)) return std::nullopt;
  OpenedScene opened = pending.running->result.get();
  const bool wanted = !pending.running->progress->stop.cancelled();
  pending.running.reset();
  if (pending.next) {
    start(pending, std::move(*pending.next));
    pending.next.reset();
  }
  if (!wanted) return std::nullopt;
  return opened;
}

std::optional<OpenedScene> waitForOpenedScene(PendingImport& pending) {
  while (pending.running) {
    pending.running->result.wait();
    if (std::optional<OpenedScene> opened = takeOpenedScene(pending)) return opened;
  }
  return std::nullopt;
}

bool scenePending(const PendingImport& pending) {
  return pending.running || pending.next;
}

bool pendingProgress(const PendingImport& pending, std::string& name, int& percent) {
  if (!pending.running || pending.next) return false;
  const float fraction = pending.running->progress->fraction;
  if (fraction < 0.0f) return false;
  name = pending.running->name;
  percent = static_cast<int>(fraction * 100.0f);
  return true;
}

void abandonPendingImport(PendingImport& pending) {
  pending.next.reset();
  if (!pending.running) return;
  pending.running->progress->stop.cancel();
  // A stopped import returns at once with its helper ended; the wait is only a bound.
  pending.running->result.wait_for(kAbandonWait);
}
