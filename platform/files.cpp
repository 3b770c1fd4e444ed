#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

namespace platform {

namespace {

std::string describeErrno(int err) {
  return std::strerror(err);
}

void setError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// A temporary left by a writer that died is older than this; a live writer is done long before.
constexpr time_t kStaleTemporarySeconds = 10 * 60;
constexpr const char* kTemporaryMark = ".part";

// What stands at a path in place of a regular file, as a reason.
std::string notRegularReason(mode_t mode) {
  if (S_ISDIR(mode)) return "is a folder, not a regular file";
  if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
  if (S_ISSOCK(mode)) return "is a socket, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
  return "not a regular file";
}

// Writes every byte to `fd` and closes it; false with the reason on the first failure.
bool writeAllAndClose(int fd, const void* data, size_t size, std::string* error) {
  if (!writeAll(fd, data, size, error)) {
    ::close(fd);
    return false;
  }
  if (::close(fd) != 0) {
    setError(error, describeErrno(errno));
    return false;
  }
  return true;
}

// Opens `path` for writing with `flags` without ever waiting: anything but a regular file (or,
// with `pipeAllowed`, a pipe some process reads) is refused with the reason. The descriptor
// comes back blocking, so that every byte is written; -1 on failure.
int openForWriting(const std::string& path, int flags, bool pipeAllowed, std::string* error) {
  // Looked at first, so that a device is not even opened; fstat below settles it.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
      !(pipeAllowed && S_ISFIFO(st.st_mode))) {
    setError(error, notRegularReason(st.st_mode));
    errno = EINVAL;
    return -1;
  }
  const int fd = ::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  if (fd < 0) {
    const int err = errno;
    setError(error, err == ENXIO ? "is a FIFO that no process reads" : describeErrno(err));
    errno = err;
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || (pipeAllowed && S_ISFIFO(st.st_mode)))) {
    setError(error, notRegularReason(st.st_mode));
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    setError(error, describeErrno(errno));
    ::close(fd);
    return -1;
  }
  return fd;
}

bool isRegularFile(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// True for "<name><suffix>.part<digits>", the temporary of a file this program keeps.
bool isTemporaryOf(const std::string& name, const std::string& suffix) {
  const size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string::npos || mark < suffix.size() ||
      name.compare(mark - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  const size_t digits = mark + std::strlen(kTemporaryMark);
  return digits < name.size() && name.find_first_not_of("0123456789", digits) == std::string::npos;
}

}  // namespace

// The one loop that writes a whole buffer: on after short and interrupted writes, and a
// descriptor someone else made non-blocking is waited on.
bool writeAllAt(int fd, int64_t offset, const void* data, size_t size, std::string* error) {
  const auto* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t put =
        offset < 0 ? ::write(fd, bytes + done, size - done)
                   : ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd ready = {fd, POLLOUT, 0};
        if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
      }
      setError(error, describeErrno(errno));
      return false;
    }
    if (put == 0) {
      setError(error, "no more bytes could be written");
      return false;
    }
    done += static_cast<size_t>(put);
  }
  return true;
}

bool writeAll(int fd, const void* data, size_t size, std::string* error) {
  return writeAllAt(fd, -1, data, size, error);
}

std::string programFolder() {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  std::string path(buffer, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string joinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string lastComponent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

PathKind inspectPath(const std::string& path, std::string& error) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    error = describeErrno(errno);
    return PathKind::kUnusable;
  }
  if (S_ISDIR(st.st_mode)) {
    DIR* dir = ::opendir(path.c_str());
    if (!dir) {
      error = describeErrno(errno);
      return PathKind::kUnusable;
    }
    ::closedir(dir);
    if (::access(path.c_str(), X_OK) != 0) {
      error = describeErrno(errno);
      return PathKind::kUnusable;
    }
    return PathKind::kFolder;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "neither a regular file nor a folder";
    return PathKind::kUnusable;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = describeErrno(errno);
    return PathKind::kUnusable;
  }
  ::close(fd);
  return PathKind::kFile;
}

bool isWritableFolder(const std::string& folder) {
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool ownedByThisUser(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && st.st_uid == ::geteuid();
}

bool makeFolders(const std::string& folder, std::string& error, unsigned mode) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (!part.empty() && ::mkdir(part.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
      error = "cannot make " + part + ": " + describeErrno(errno);
      return false;
    }
    if (slash == std::string::npos) break;
  }
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = folder + " is not a folder";
    return false;
  }
  return true;
}

std::string resolvedPath(const std::string& path) {
  char buffer[PATH_MAX];
  if (!::realpath(path.c_str(), buffer)) return {};
  return buffer;
}

bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

int64_t fileLength(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return kNoFile;
  if (!S_ISREG(st.st_mode)) return kNotAFile;
  return static_cast<int64_t>(st.st_size);
}

int64_t fileStoredBytes(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return kNoFile;
  if (!S_ISREG(st.st_mode)) return kNotAFile;
  return static_cast<int64_t>(st.st_blocks) * 512;
}

int64_t readBlock(const std::string& path, void* dest, size_t capacity, std::string* error) {
  return readBlockAt(path, 0, dest, capacity, error);
}

const uint8_t* mapWholeFile(const std::string& path, size_t length) {
  if (length == 0) return nullptr;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat st;
  void* p = MAP_FAILED;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) >= length)
    // Not populated up front: the readers fault it in on all their threads at once, several
    // pages a fault, faster than one thread filling every entry first.
    p = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  return p == MAP_FAILED ? nullptr : static_cast<const uint8_t*>(p);
}

int64_t readBlockAt(const std::string& path, int64_t offset, void* dest, size_t capacity,
                    std::string* error) {
  // O_NONBLOCK so that a FIFO in place of the file cannot stall the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    setError(error, describeErrno(errno));
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    setError(error, describeErrno(errno));
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    setError(error, S_ISDIR(st.st_mode) ? "is a folder, not a file" : "not a regular file");
    ::close(fd);
    return -1;
  }
  size_t done = 0;
  auto* out = static_cast<char*>(dest);
  while (done < capacity) {
    const ssize_t got =
        ::pread(fd, out + done, capacity - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      setError(error, describeErrno(errno));
      ::close(fd);
      return -1;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  ::close(fd);
  return static_cast<int64_t>(done);
}

bool appendText(const std::string& path, const std::string& text, std::string* error) {
  const int fd = openForWriting(path, O_APPEND | O_CREAT, false, error);
  if (fd < 0) return false;
  return writeAllAndClose(fd, text.data(), text.size(), error);
}

WriteResult writeFile(const std::string& path, const void* data, size_t size, bool replace,
                      std::string* error) {
  const int fd = openForWriting(path, O_CREAT | (replace ? O_TRUNC : O_EXCL), false, error);
  if (fd < 0) return errno == EEXIST && !replace ? WriteResult::kExists : WriteResult::kFailed;
  if (writeAllAndClose(fd, data, size, error)) return WriteResult::kWritten;
  // A half-written file would pass for a whole one.
  ::unlink(path.c_str());
  return WriteResult::kFailed;
}

bool writeOutput(const std::string& path, const void* data, size_t size, std::string* error) {
  if (path == kStandardOutput) {
    struct stat st;
    if (::fstat(STDOUT_FILENO, &st) != 0) {
      setError(error, describeErrno(errno));
      return false;
    }
    if (::isatty(STDOUT_FILENO)) {
      setError(error, "standard output is a terminal");
      return false;
    }
    return writeAll(STDOUT_FILENO, data, size, error);
  }
  const int fd = openForWriting(path, O_CREAT | O_TRUNC, true, error);
  if (fd < 0) return false;
  const bool regular = isRegularFile(fd);
  if (writeAllAndClose(fd, data, size, error)) return true;
  if (regular) ::unlink(path.c_str());
  return false;
}

bool replaceFile(const std::string& path, const void* data, size_t size, std::string* error) {
  const std::string partial = path + kTemporaryMark + std::to_string(::getpid());
  // A new file of our own: never a link planted under the name, never one that is there.
  const int flags = O_CREAT | O_EXCL | O_NOFOLLOW;
  int fd = openForWriting(partial, flags, false, error);
  // What this process id left there in an earlier life is ours to remove.
  if (fd < 0 && errno == EEXIST && ::unlink(partial.c_str()) == 0)
    fd = openForWriting(partial, flags, false, error);
  if (fd < 0) return false;
  if (!writeAllAndClose(fd, data, size, error)) {
    ::unlink(partial.c_str());
    return false;
  }
  if (::rename(partial.c_str(), path.c_str()) == 0) return true;
  setError(error, describeErrno(errno));
  ::unlink(partial.c_str());
  return false;
}

bool folderHasEntries(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

void markUsed(const std::string& path) {
  ::utimensat(AT_FDCWD, path.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
}

void keepNewestFiles(const std::string& folder, const std::string& suffix, size_t keep) {
  std::vector<std::pair<timespec, std::string>> files;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const time_t now = ::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    const bool kept = name.size() > suffix.size() &&
                      name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    const bool temporary = !kept && isTemporaryOf(name, suffix);
    if (!kept && !temporary) continue;
    const std::string path = joinPath(folder, name);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (temporary) {
      if (st.st_mtim.tv_sec < now - kStaleTemporarySeconds) ::unlink(path.c_str());
      continue;
    }
    // A date to come says nothing of use; such a file goes before any dated honestly.
    if (st.st_mtim.tv_sec > now) st.st_mtim = timespec{0, 0};
    files.push_back({st.st_mtim, path});
  }
  ::closedir(dir);
  if (files.size() <= keep) return;
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    return a.first.tv_sec != b.first.tv_sec ? a.first.tv_sec < b.first.tv_sec
                                            : a.first.tv_nsec < b.first.tv_nsec;
  });
  for (size_t i = 0; i + keep < files.size(); ++i) ::unlink(files[i].second.c_str());
}

// Links are followed: a texture folder may well be a link to a shared one.
FolderListing listFolder(const std::string& folder) {
  FolderListing listing;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return listing;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (::stat(joinPath(folder, name).c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode)) listing.files.push_back(name);
    if (S_ISDIR(st.st_mode)) listing.folders.push_back(name);
  }
  ::closedir(dir);
  std::sort(listing.files.begin(), listing.files.end());
  std::sort(listing.folders.begin(), listing.folders.end());
  return listing;
}

bool isFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string parentFolder(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // "a//b" has the parent "a"; a path right under the root has the root.
  while (slash > 0 && path[slash - 1] == '/') --slash;
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string fileExtension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name == "." || name == "..") return {};
  const size_t dot = name.rfind('.');
  // A name that only starts with a dot (".off") has none.
  if (dot == std::string::npos || dot == 0) return {};
  return name.substr(dot);
}

}  // namespace platform
