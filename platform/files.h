// File services: the program folder, existence, lengths, block reads and line appends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The folder that holds the running executable (its resolved path), without a trailing
// separator; empty when it cannot be found.
std::string programFolder();

// folder + separator + name.
std::string joinPath(const std::string& folder, const std::string& name);

// The last name in `path`: "c" for "a/b/c" and for "c".
std::string lastComponent(const std::string& path);

// What stands at a path the user names.
enum class PathKind {
  kUnusable,  // missing, unreadable, or neither a regular file nor a folder
  kFolder,    // a folder whose entries can be listed and read
  kFile       // a regular file that can be opened for reading
};

// Looks at `path` and tries to open it for reading; for kUnusable the reason is in `error`.
PathKind inspectPath(const std::string& path, std::string& error);

// True when a new file can be made in `folder`.
bool isWritableFolder(const std::string& folder);

// True when `path` exists and belongs to the effective user.
bool ownedByThisUser(const std::string& path);

// Makes `folder` and every missing folder above it (mode 0700 unless given, less the umask);
// false with the reason.
inline constexpr unsigned kPrivateFolderMode = 0700;
inline constexpr unsigned kSharedFolderMode = 0777;  // what the umask allows
bool makeFolders(const std::string& folder, std::string& error, unsigned mode = kPrivateFolderMode);

// True when `folder` is a folder with at least one entry besides "." and "..".
bool folderHasEntries(const std::string& folder);

// The canonical absolute path (links followed); empty when it cannot be resolved.
std::string resolvedPath(const std::string& path);

// True when something exists at `path` (a file, a folder, a FIFO, ...).
bool fileExists(const std::string& path);

// What fileLength gives for a path with no regular file behind it.
inline constexpr int64_t kNoFile = -1;    // nothing there, or it cannot be looked at
inline constexpr int64_t kNotAFile = -2;  // a folder, FIFO or device in its place

// Length of a regular file in bytes; kNoFile or kNotAFile when there is none.
int64_t fileLength(const std::string& path);

// The bytes a regular file really holds on its disk (its blocks in use), which for a sparse
// file is far below its length; kNoFile or kNotAFile when there is none.
int64_t fileStoredBytes(const std::string& path);

// Reads at most `capacity` bytes from offset 0 of a regular file into `dest`, in one block.
// Returns the bytes read, or -1 with the reason in `error` (when given).
int64_t readBlock(const std::string& path, void* dest, size_t capacity,
                  std::string* error = nullptr);
// The same from byte `offset` of the file on.
int64_t readBlockAt(const std::string& path, int64_t offset, void* dest, size_t capacity,
                    std::string* error = nullptr);

// The first `length` bytes of the regular file at `path`, mapped read-only; nullptr when it
// cannot be. Never unmapped: for a process that ends soon after. A file
// cut short while mapped raises SIGBUS where its lost bytes are read, so this is only for a
// process whose crash is contained.
const uint8_t* mapWholeFile(const std::string& path, size_t length);

// Opens `path` for appending (creating it), writes `text`, closes it. False with the reason
// in `error` when any of that fails. Every write here opens without waiting and refuses
// anything but a regular file (a FIFO, a device, a socket), saying what stands there.
bool appendText(const std::string& path, const std::string& text, std::string* error = nullptr);

enum class WriteResult {
  kWritten,
  kExists,  // the file was there already and `replace` was false; nothing was written
  kFailed   // the reason is in `error`; no partial file is left behind
};

// Writes `size` bytes to a file at `path`: a new file, or with `replace` a new or emptied one.
WriteResult writeFile(const std::string& path, const void* data, size_t size, bool replace,
                      std::string* error = nullptr);

// The name that stands for standard output where a file name is asked for.
inline constexpr const char* kStandardOutput = "-";

// Writes `size` bytes whole to `path`, replacing a regular file, or into a pipe that a process
// reads (kStandardOutput, /dev/stdout, a FIFO), waiting for the reader as long as it takes.
// False with the reason in `error`; no partial regular file is left behind.
bool writeOutput(const std::string& path, const void* data, size_t size,
                 std::string* error = nullptr);

// Puts `size` bytes at `path` whole or not at all: written beside it, then renamed over it, so
// a reader never sees part of a file. The temporary beside it is made new (never a link or a
// file that was there). False with the reason in `error` when it fails.
bool replaceFile(const std::string& path, const void* data, size_t size,
                 std::string* error = nullptr);

// Dates the file at `path` now, so that keepNewestFiles counts it as just used.
void markUsed(const std::string& path);

// Removes the oldest regular files of `folder` whose names end in `suffix`, by modification
// time (a date to come counts as the oldest), until at most `keep` of them are left, and the
// temporaries of replaceFile ("<name><suffix>.part<pid>") that a writer left long ago. Anything
// else in the folder is left alone.
void keepNewestFiles(const std::string& folder, const std::string& suffix, size_t keep);

// The regular files and the folders in `folder`, each by name in byte order; empty when it
// cannot be read.
struct FolderListing {
  std::vector<std::string> files;
  std::vector<std::string> folders;
};
FolderListing listFolder(const std::string& folder);

// Writes every byte of `data` to the open descriptor `fd`, at its file position, or from
// `offset` when that is 0 or more (which leaves the position alone). False with the reason in
// `error` (when given); the descriptor stays open either way.
bool writeAll(int fd, const void* data, size_t size, std::string* error = nullptr);
bool writeAllAt(int fd, int64_t offset, const void* data, size_t size,
                std::string* error = nullptr);

// True when `path` is a folder (links followed).
bool isFolder(const std::string& path);

// The folder part of `path`: "a/b" for "a/b/c", "/" for "/c", empty for a bare name.
std::string parentFolder(const std::string& path);

// The extension of the last name in `path`, with its dot: ".obj" for "a/b.obj", empty for
// "a/b", ".off" and "..".
std::string fileExtension(const std::string& path);

}  // namespace platform
