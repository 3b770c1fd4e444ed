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
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/memory.h"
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

// The scene the command line names: for a picture it opens on a thread of its own while the
// context is made, and the picture waits for it before anything is drawn; for the window it
// opens beside the frame loop from now on, while the window comes up. False with the reason on
// stderr when there is nothing there.
bool openNamedScene(frmMain& form, const CommandLine& line) {
  std::string problem;
  SceneRequest request;
  if (!sceneSourceForPath(line.path, request.source, problem, form.modelOptions)) {
    platform::printLine(stderr, "texcoord-viewer: ", problem);
    return false;
  }
  request.toStart = true;
  request.name = sceneName(line.path, platform::resolvedPath(line.path));
  request.caption = windowCaption(request.name);
  form.sceneSource = request.source;
  form.sourceName = request.name;
  if (line.outputFile.empty())
    form.requestScene(std::move(request));
  else
    form.pictureOpen = openPictureScene(form.sceneSource, true);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc),
                                            kClientWidth, kClientHeight);
  // A model's first frame has the driver bin its triangles into many small blocks, which a heap
  // grown a few pages at a time holds up; a scene folder's start is quicker without the steps.
  if (line.action == CommandAction::kThumbnail) {
    platform::growHeapInLargeSteps();
    return makeThumbnail(line.thumbnailSize, line.path, line.outputFile);
  }
  if (line.action != CommandAction::kRun) return answerWithoutWindow(line);

  auto form = std::make_unique<frmMain>();
  form->startTick = platform::tickCount();
  form->startLighting = line.lighting;
  form->view.lighting = line.lighting.value_or(false);
  form->view.wireframe = line.wireframe;
  if (line.up) {
    form->modelOptions.upFromFile = false;
    form->modelOptions.up = *line.up;
  }
  if (!line.path.empty() && !openNamedScene(*form, line)) return kExitFailed;
  if (form->sceneSource.model) platform::growHeapInLargeSteps();
  // An output is the window's first frame, drawn with no display and written to the file. One
  // frame has no rate to read out.
  form->outputFile = line.outputFile;
  form->traceFile = line.traceFile;
  form->watching = line.watch;
  form->scenePath = line.path;
  if (!line.outputFile.empty()) form->view.readoutShown = false;
  const platform::Backend& backend =
      line.outputFile.empty() ? platform::fltkBackend() : platform::offscreenBackend();
  if (!backend.openDisplay()) {
    std::fprintf(stderr, "texcoord-viewer: cannot open display\n");
    return kExitFailed;
  }
  markStartup("display");
  const std::string caption = windowCaption(line.outputFile.empty() ? "" : form->sourceName);
  int width = line.clientWidth, height = line.clientHeight;
  if (form->sceneSource.model && !line.sizeGiven) {
    int screenWidth = 0, screenHeight = 0;
    backend.screenSize(screenWidth, screenHeight);
    modelClientSize(screenWidth, screenHeight, width, height);
  }
  form->openWindow(backend, caption.c_str(), width, height);
  backend.setIdentity(form->window, kWindowClass, viewerIcons());
  markStartup("window");
  std::string failure;
  if (!form->load(failure)) {
    platform::printLine(stderr, "texcoord-viewer: ", failure);
    return kExitFailed;
  }
  return 0;
}
