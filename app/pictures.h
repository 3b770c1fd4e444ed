// Pictures of the frame: F12's screenshots and the picture drawn with no display.
#pragma once

#include <string>

#include "platform/clock.h"
#include "render/picture.h"

inline constexpr const char* kScreenshotPrefix = "texcoord-viewer-";
// Screenshots taken in one second are told apart by a suffix, -2 up to this.
inline constexpr int kMaxScreenshotsPerSecond = 999;

// "texcoord-viewer-YYYYMMDD-HHMMSS.png" for the first picture of a second (`attempt` 1), with
// "-N" before ".png" for the Nth.
std::string screenshotFileName(const platform::CalendarTime& time, int attempt);

// Writes `picture` as a PNG to a new file in `folder`, named for `time`, and never over an
// existing file. The path written, or empty with the reason in `failure`.
std::string saveNewPicture(const Picture& picture, const std::string& folder,
                           const platform::CalendarTime& time, std::string& failure);

// Writes `picture` to `path` as a JPEG when it ends in .jpg or .jpeg, else as a PNG, replacing
// what is there; false with the reason.
bool savePicture(const Picture& picture, const std::string& path, std::string& failure);
