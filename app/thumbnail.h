// Thumbnails for file managers: texcoord-viewer --thumbnail SIZE FILE OUT, run by a freedesktop
// thumbnailer entry. The picture is the window's first frame of the model on the offscreen
// backend: square, lit, no read-out, transparent where nothing is drawn, a PNG in OUT and no
// other file written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kThumbnailOption = "--thumbnail";
// The largest side asked for: a file manager's largest size is 1024.
inline constexpr int kMaxThumbnailSide = 2048;
// A model file larger than this gets no thumbnail rather than a long wait.
inline constexpr int64_t kMaxThumbnailFileBytes = int64_t{64} << 20;
// However the import and the drawing go, a thumbnail run ends within this.
inline constexpr unsigned kThumbnailSeconds = 30;

// Reads "--thumbnail SIZE FILE OUT" (the whole argument list); false with the reason.
bool parseThumbnailArguments(const std::vector<std::string>& args, int& size, std::string& file,
                             std::string& output, std::string& error);

// Why `file`, of `length` bytes (or platform::kNoFile / kNotAFile), gets no thumbnail; empty
// when it may get one.
std::string thumbnailFileProblem(const std::string& file, int64_t length);

// Draws the thumbnail of `file` into `output`; the exit status, after one line on stderr when
// there is no thumbnail.
int makeThumbnail(int size, const std::string& file, const std::string& output);
