#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

// Writes every byte to `fd` and closes it; false with the reason on the first failure.
bool writeAllAndClose(int fd, const void* data, size_t size, std::string* error) {
  const auto* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t put = ::write(fd, bytes + done, size - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      setError(error, describeErrno(errno));
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(put);
  }
  if (::close(fd) != 0) {
    setError(error, describeErrno(errno));
    return false;
  }
  return true;
}

}  // namespace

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

bool makeFolders(const std::string& folder, std::string& error) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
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

int64_t readBlock(const std::string& path, void* dest, size_t capacity, std::string* error) {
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
    const ssize_t got = ::read(fd, out + done, capacity - done);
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
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    setError(error, describeErrno(errno));
    return false;
  }
  return writeAllAndClose(fd, text.data(), text.size(), error);
}

WriteResult writeFile(const std::string& path, const void* data, size_t size, bool replace,
                      std::string* error) {
  // O_NONBLOCK so that a FIFO with no reader fails the open rather than stalling it.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (replace ? O_TRUNC : O_EXCL);
  const int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) {
    if (errno == EEXIST && !replace) return WriteResult::kExists;
    setError(error, describeErrno(errno));
    return WriteResult::kFailed;
  }
  struct stat st;
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (writeAllAndClose(fd, data, size, error)) return WriteResult::kWritten;
  // A half-written file would pass for a whole one; a device or FIFO is not ours to remove.
  if (regular) ::unlink(path.c_str());
  return WriteResult::kFailed;
}

bool replaceFile(const std::string& path, const void* data, size_t size, std::string* error) {
  const std::string partial = path + ".part" + std::to_string(::getpid());
  if (writeFile(partial, data, size, true, error) != WriteResult::kWritten) return false;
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

void keepNewestFiles(const std::string& folder, const std::string& suffix, size_t keep) {
  std::vector<std::pair<timespec, std::string>> files;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() <= suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::string path = joinPath(folder, name);
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.push_back({st.st_mtim, path});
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

}  // namespace platform
