#include "platform/file_watch.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

struct FolderWatch {
  int fd = -1;
};

namespace {

// A whole file written, one renamed into place, made, removed or its permissions changed:
// whatever a program saving a file does last.
constexpr uint32_t kChanges =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB;

}  // namespace

FolderWatch* watchFolder(const std::string& folder, std::string& error) {
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) {
    error = std::string("cannot watch for changes: ") + std::strerror(errno);
    return nullptr;
  }
  if (inotify_add_watch(fd, folder.c_str(), kChanges | IN_ONLYDIR) < 0) {
    error = std::string("cannot watch for changes: ") + std::strerror(errno);
    close(fd);
    return nullptr;
  }
  return new FolderWatch{fd};
}

std::vector<std::string> changedEntries(FolderWatch* watch) {
  std::vector<std::string> names;
  if (!watch) return names;
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    const ssize_t got = read(watch->fd, buffer, sizeof buffer);
    if (got <= 0) break;  // EAGAIN: nothing more now
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->mask & IN_Q_OVERFLOW) names.emplace_back();  // changes were lost
      else if (event->len > 0) names.emplace_back(event->name);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return names;
}

void closeWatch(FolderWatch* watch) {
  if (!watch) return;
  close(watch->fd);
  delete watch;
}

}  // namespace platform
