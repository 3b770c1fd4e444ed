/*
 * Carries a thumbnail run from its arguments to its exit status. makeThumbnail arms the time bound
 * before it touches the file, refuses an unsuitable file before a form is made, then starts the
 * scene opening on another thread while the window is opened, and ends with load, whose failure
 * becomes the one line on stderr. The timeout text lives in static storage, shared by
 * boundTheTime, which fills it, and the signal handler, which writes it.
 */
#include "app/thumbnail.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>

#include "app/frmMain.h"
#include "app/scene_path.h"
#include "platform/files.h"
#include "platform/offscreen_surface.h"
#include "platform/text.h"
#include "platform/window.h"

namespace {

constexpr int kExitOk = 0, kExitFailed = 1;
constexpr int64_t kMiB = int64_t{1} << 20;
constexpr const char* kPrefix = "texcoord-viewer: ";

// What the time bound says when it ends the run, made before it can be needed: a signal
// handler may only write bytes that exist already.
char timeoutLine[512];
size_t timeoutLength = 0;

// The alarm can interrupt any code, even an allocation holding a lock, so only write and _exit are
// called: both are allowed in a signal handler, and _exit runs no destructors or exit handlers.
void timedOut(int) {
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, timeoutLine, timeoutLength);
  // The importing child ends with us: it dies with its parent.
  _exit(kExitFailed);
}

void boundTheTime(const std::string& file) {
  const int n = std::snprintf(timeoutLine, sizeof timeoutLine,
                              "texcoord-viewer: %s: no thumbnail within %u s\n",
                              platform::printableText(file).c_str(),
                              kThumbnailSeconds);
  // snprintf returns the length the whole text needed, not what fitted: for 700 the length kept is
  // 511, which leaves out the terminating zero.
  timeoutLength = n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof timeoutLine - 1);
  // A long file name cuts off the newline, so the last byte kept is turned into one.
  if (timeoutLength > 0 && timeoutLine[timeoutLength - 1] != '\n')
    timeoutLine[timeoutLength - 1] = '\n';
  struct sigaction action {};
  // The text is complete before the handler is installed, and the handler is installed before the
  // alarm is set; an alarm with no handler would end the process without a message.
  action.sa_handler = timedOut;
  sigaction(SIGALRM, &action, nullptr);
  alarm(kThumbnailSeconds);
}

// The view a thumbnail shows: the model lit, no read-out and no help, nothing behind it.
void thumbnailView(frmMain& form) {
  form.startLighting = true;
  ViewState& view = form.view;
  view.readoutShown = false;
  view.helpShown = false;
  view.transparentBackground = true;
}

}  // namespace

bool parseThumbnailArguments(const std::vector<std::string>& args, int& size, std::string& file,
                             std::string& output, std::string& error) {
  if (args.size() != 4 || args[0] != kThumbnailOption) {
    error = "--thumbnail takes SIZE FILE OUT and nothing else";
    return false;
  }
  const std::string& text = args[1];
  int value = 0;
  // from_chars stops at the first character it cannot use, so "128px" yields 128 with `end` short
  // of the text's end, and is refused below. A number too large for an int sets `ec`.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || text[0] == '+' || ec != std::errc() || end != text.data() + text.size() ||
      value < 1 || value > kMaxThumbnailSide) {
    error = "--thumbnail: bad size '" + text + "': expected 1 to " +
            std::to_string(kMaxThumbnailSide) + " pixels";
    return false;
  }
  if (args[2].empty() || args[3].empty()) {
    error = "--thumbnail needs a FILE and an OUT";
    return false;
  }
  // Assigned only after every check has passed, so a refused command line leaves the caller's
  // values as they were.
  size = value;
  file = args[2];
  output = args[3];
  return true;
}

std::string thumbnailFileProblem(const std::string& file, int64_t length) {
  if (length == platform::kNoFile) return file + ": no such file, or it cannot be read";
  if (length == platform::kNotAFile) return file + ": not a regular file";
  // Rounded up, so that a file one byte over the limit reads as 65 MiB over the 64 MiB, not as 64
  // over 64.
  if (length > kMaxThumbnailFileBytes)
    return file + ": " + std::to_string((length + kMiB - 1) / kMiB) + " MiB, over the " +
           std::to_string(kMaxThumbnailFileBytes / kMiB) + " MiB a thumbnail is made from";
  return {};
}

int makeThumbnail(int size, const std::string& file, const std::string& output) {
  boundTheTime(file);
  const std::string tooLarge = thumbnailFileProblem(file, platform::fileLength(file));
  if (!tooLarge.empty()) {
    platform::printLine(stderr, kPrefix, tooLarge);
    return kExitFailed;
  }
  platform::keepDriverCachesInMemory();
  auto form = std::make_unique<frmMain>();
  // Makes chooseTextureCache leave the cache folder empty, so it is set before anything is opened
  // or loaded.
  form->writesOnlyOutput = true;
  thumbnailView(*form);
  std::string problem;
  if (!sceneSourceForPath(file, form->sceneSource, problem, form->modelOptions)) {
    platform::printLine(stderr, kPrefix, problem);
    return kExitFailed;
  }
  // It opens while the context is made. The importer's warnings have no one to read them here.
  form->pictureOpen = openPictureScene(form->sceneSource, false);
  form->outputFile = output;
  const platform::Backend& backend = platform::offscreenBackend();
  form->openWindow(backend, kCaption, size, size);
  std::string failure;
  if (!form->load(failure)) {
    platform::printLine(stderr, kPrefix, failure);
    return kExitFailed;
  }
  return kExitOk;
}
