// Entry point: reads the command line, connects to the window system, creates the main window
// and raises Load; with --output the window is a framebuffer with no display, and its first
// frame goes to a PNG.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/frmMain.h"
#include "app/icon.h"
#include "app/scene_path.h"
#include "app/startup_marks.h"
#include "app/thumbnail.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/window.h"

namespace {

constexpr int kExitFailed = 1;

// Help and version on stdout; a bad command line on stderr, with the usage.
int answerWithoutWindow(const CommandLine& line) {
  if (line.action == CommandAction::kHelp) std::fputs(usageText().c_str(), stdout);
  if (line.action == CommandAction::kVersion) std::fputs(versionText().c_str(), stdout);
  if (line.action == CommandAction::kBadUsage) {
    platform::printLine(stderr, "texcoord-viewer: ", line.error);
    std::fputs(usageText().c_str(), stderr);
  }
  return exitStatusFor(line.action);
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc),
                                            kClientWidth, kClientHeight);
  if (line.action == CommandAction::kThumbnail)
    return makeThumbnail(line.thumbnailSize, line.path, line.outputFile);
  if (line.action != CommandAction::kRun) return answerWithoutWindow(line);

  auto form = std::make_unique<frmMain>();
  std::string name;
  if (!line.path.empty()) {
    std::string problem;
    const LogSink toStderr = [](const std::string& message) {
      platform::printLine(stderr, "texcoord-viewer: ", message);
    };
    if (!sceneSourceForPath(line.path, form->sceneSource, problem) ||
        !form->sceneSource.open(problem, toStderr)) {
      platform::printLine(stderr, "texcoord-viewer: ", problem);
      return kExitFailed;
    }
    name = sceneName(line.path, platform::resolvedPath(line.path));
  }
  // An output is the window's first frame, drawn with no display and written to the file.
  form->outputFile = line.outputFile;
  form->traceFile = line.traceFile;
  form->watching = line.watch;
  form->scenePath = line.path;
  const platform::Backend& backend =
      line.outputFile.empty() ? platform::fltkBackend() : platform::offscreenBackend();
  if (!backend.openDisplay()) {
    std::fprintf(stderr, "texcoord-viewer: cannot open display\n");
    return kExitFailed;
  }
  markStartup("display");
  const std::string caption = windowCaption(name);
  form->openWindow(backend, caption.c_str(), line.clientWidth, line.clientHeight);
  backend.setIdentity(form->window, kWindowClass, viewerIcons());
  markStartup("window");
  std::string failure;
  if (!form->load(failure)) {
    platform::printLine(stderr, "texcoord-viewer: ", failure);
    return kExitFailed;
  }
  return 0;
}
