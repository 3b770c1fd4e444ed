#include "app/pictures.h"

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

#include "app/command_line.h"
#include "app/frmMain.h"
#include "platform/files.h"
#include "platform/user_dirs.h"

namespace {

// The PNG bytes, or empty with the reason.
std::vector<uint8_t> pngOrFailure(const Picture& picture, std::string& failure) {
  std::vector<uint8_t> png = encodePng(picture);
  if (png.empty())
    failure = "cannot encode a " + std::to_string(picture.width) + "x" +
              std::to_string(picture.height) + " PNG";
  return png;
}

// Where one screenshot went, or why it was not saved, as its log line.
std::string writeScreenshot(const Picture& picture, const std::string& folder,
                            const platform::CalendarTime& time) {
  std::string failure;
  const std::string path = saveNewPicture(picture, folder, time, failure);
  return path.empty() ? "Screenshot not saved: " + failure : "Screenshot saved: " + path;
}

// Gives back `array` on a thread of its own, or here when there is none to be had.
template <class Array>
void releaseOnThread(Array array, std::vector<std::thread>& threads) {
  try {
    threads.emplace_back([gone = std::move(array)] {});
  } catch (const std::system_error&) {
  }
}

// The scene's arrays, each given back on a thread of its own until the threads are joined.
std::vector<std::thread> releaseAside(SceneGeometry scene) {
  std::vector<std::thread> threads;
  releaseOnThread(std::move(scene.vertices), threads);
  releaseOnThread(std::move(scene.normals), threads);
  releaseOnThread(std::move(scene.colors), threads);
  releaseOnThread(std::move(scene.texCoords), threads);
  releaseOnThread(std::move(scene.textureIds), threads);
  return threads;
}

}  // namespace

std::string screenshotFileName(const platform::CalendarTime& t, int attempt) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  std::string name = std::string(kScreenshotPrefix) + stamp;
  // Appended in two steps: "-" + to_string(...) trips GCC 12's -Wrestrict at -O3.
  if (attempt > 1) name.append("-").append(std::to_string(attempt));
  return name + ".png";
}

std::string saveNewPicture(const Picture& picture, const std::string& folder,
                           const platform::CalendarTime& time, std::string& failure) {
  if (folder.empty()) {
    failure = "no folder to save in: neither HOME nor the password database names a home";
    return {};
  }
  const std::vector<uint8_t> png = pngOrFailure(picture, failure);
  if (png.empty()) return {};
  for (int attempt = 1; attempt <= kMaxScreenshotsPerSecond; ++attempt) {
    const std::string path = platform::joinPath(folder, screenshotFileName(time, attempt));
    std::string error;
    switch (platform::writeFile(path, png.data(), png.size(), false, &error)) {
      case platform::WriteResult::kWritten:
        return path;
      case platform::WriteResult::kExists:
        continue;
      case platform::WriteResult::kFailed:
        failure = "cannot write " + path + ": " + error;
        return {};
    }
  }
  failure = "cannot write to " + folder + ": " + std::to_string(kMaxScreenshotsPerSecond) +
            " screenshots in this second already";
  return {};
}

bool savePicture(const Picture& picture, const std::string& path, std::string& failure) {
  const bool jpeg = pictureFormatFor(path) == PictureFormat::kJpeg;
  const std::vector<uint8_t> png = jpeg ? encodeJpeg(picture) : pngOrFailure(picture, failure);
  if (png.empty()) {
    if (jpeg)
      failure = "cannot encode a " + std::to_string(picture.width) + "x" +
                std::to_string(picture.height) + " JPEG";
    return false;
  }
  std::string error;
  if (platform::writeOutput(path, png.data(), png.size(), &error)) return true;
  failure = "cannot write " + (path == platform::kStandardOutput ? "standard output" : path) +
            ": " + error;
  return false;
}

void frmMain::saveScreenshot() {
  screenshotRequested = false;
  int width = 0, height = 0;
  backend->clientSize(window, width, height);
  const auto picture = std::make_shared<const Picture>(readFrame(width, height));
  // Finding the pictures folder reads a file too, so it is done with the saving.
  const auto save = [picture, time = platform::localTime(), home = homeFolder] {
    return writeScreenshot(*picture, platform::picturesFolder(home), time);
  };
  // Encoding a large frame takes longer than many frames; it runs beside the frame loop, which
  // goes on drawing. Without a thread to spare, this frame waits for it.
  try {
    pendingScreenshots.push_back(std::async(std::launch::async, save));
  } catch (const std::system_error&) {
    writeLog(save());
  }
}

void frmMain::logScreenshots(bool waitForAll) {
  for (auto pending = pendingScreenshots.begin(); pending != pendingScreenshots.end();) {
    if (waitForAll || pending->wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
      writeLog(pending->get());
      pending = pendingScreenshots.erase(pending);
    } else {
      ++pending;
    }
  }
}

void frmMain::writeOutput() {
  int width = 0, height = 0;
  backend->clientSize(window, width, height);
  std::string failure;
  Picture frame = readFrame(width, height);
  // The run ends with this picture. A large model's arrays take tens of milliseconds each to
  // give back, so they go on threads of their own while it is encoded; once the frame is read,
  // the driver has certainly done with them.
  std::vector<std::thread> releases = releaseAside(std::move(scene));
  if (view.transparentBackground) clearUndrawnPixels(frame);
  if (!savePicture(frame, outputFile, failure)) outputFailure = failure;
  quitting = true;
  for (std::thread& release : releases) release.join();
}
