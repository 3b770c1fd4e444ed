#include "app/frmMain.h"

#include <GL/gl.h>

#include <algorithm>
#include <iterator>

#include "platform/files.h"
#include "platform/startup_marks.h"
#include "render/lighting.h"
#include "render/scene_renderer.h"

namespace {

void lightingClicked(frmMain& form) {
  form.mnuLightingClick();
}
void wireframeClicked(frmMain& form) {
  form.mnuWireframeClick();
}

constexpr int kExitOk = 0;

}  // namespace

frmMain::frmMain() {
  mnuContextual = platform::createMenu("Contextual");
  mnuLighting = platform::addMenuItem(mnuContextual, "&Lighting", lightingClicked);
  mnuWireframe = platform::addMenuItem(mnuContextual, "Wireframe", wireframeClicked);
}

// The window and the menu go with the window object; in the program that is at the process end.
frmMain::~frmMain() {
  platform::destroyWindow(window);
  platform::destroyMenu(mnuContextual);
}

bool frmMain::load(std::string& failure) {
  if (quitting) return true;

  if (!makeWindowContext(failure)) return false;
  platform::markStartup("context");
  platform::finishShowing(window);
  platform::markStartup("show");
  startUp();

  frameLoop();
  logScreenshots(true);

  platform::makeCurrent(nullptr, nullptr);
  platform::deleteContext(window, renderContext);
  platform::endProcess(kExitOk);
}

bool frmMain::makeWindowContext(std::string& failure) {
  pixelFormatDesc = viewerPixelFormat();
  pixelFormat = platform::choosePixelFormat(window, pixelFormatDesc);
  if (pixelFormat == 0 || !platform::setPixelFormat(window, pixelFormat, pixelFormatDesc)) {
    failure = "no OpenGL pixel format with double buffering, 24 depth and 8 stencil bits";
    return false;
  }
  platform::markStartup("pixel_format");
  renderContext = platform::showWithContext(window);
  if (!renderContext || !platform::makeCurrent(window, renderContext)) {
    failure = "cannot create an OpenGL context on the window";
    return false;
  }
  return true;
}

void frmMain::startUp() {
  setFixedGlState();
  platform::markStartup("fixed_state");
  prepareFpsText();
  platform::markStartup("readout");
  programFolder = platform::programFolder();
  chooseLogFile();
  chooseTextureCache();
  loadTextures();
  loadScene();
  platform::markStartup("scene");
  loadNumberedTextures();
  placeCamera();
}

void frmMain::keyDown(int keyCode, int) {
  if (keyCode < 0 || keyCode >= kKeySlots) return;
  // A held key repeats its key-down; only the first one is a press.
  const bool pressed = keys[keyCode] == 0;
  keys[keyCode] = 1;
  pressedSinceFrame[keyCode] = 1;
  if (pressed) keyPressed(keyCode);
}

void frmMain::keyPressed(int keyCode) {
  if (keyCode == kKeyHome) placeCamera();
  if (keyCode == kKeyScreenshot) screenshotRequested = true;
  if (keyCode == kKeyH || keyCode == kKeyF1) helpShown = !helpShown;
  if (keyCode == kKeyF5) reloadScene();
}

void frmMain::keyUp(int keyCode, int) {
  if (keyCode >= 0 && keyCode < kKeySlots) keys[keyCode] = 0;
}

void frmMain::unload(bool&) {
  quitting = true;
}

void frmMain::setFixedGlState() {
  glClearColor(0.1f, 0.2f, 0.5f, 0.0f);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Front faces keep GL's counter-clockwise winding, so counter-clockwise faces are culled.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_FRONT);
  setUpLight();
}

void frmMain::loadScene() {
  std::string problem;
  scene = currentSource().loadGeometry(problem);
  if (!problem.empty()) writeLog(problem);
}

void frmMain::placeCamera() {
  camera = CameraState{};
  mouse = MouseInput{};
  camera.height = kStartHeight;
  camera.position = {kStartPosition.x, kStartPosition.y + camera.height, kStartPosition.z};
}

bool frmMain::frameContinues() const {
  return keys[kKeyEscape] == 0 && pressedSinceFrame[kKeyEscape] == 0 && !quitting;
}

void frmMain::beginFrameInput() {
  std::fill(std::begin(pressedSinceFrame), std::end(pressedSinceFrame), 0);
}

void frmMain::frameLoop() {
  while (frameContinues()) {
    beginFrameInput();
    platform::dispatchEvents(window);
    if (quitting) break;
    platform::markStartup("frame_events");
    drawFrame();
    if (screenshotRequested) saveScreenshot();
    platform::swapBuffers(window);
    platform::markStartup("frame_swap");
    if (!pendingScreenshots.empty()) logScreenshots(false);
  }
}

void frmMain::drawFrame() {
  updateTiming();
  updateCamera();
  drawScene();
  platform::markStartup("frame_scene");
  drawHelp();
  drawFps(timing.fps);
  platform::markStartup("frame_readout");
}

void frmMain::drawScene() {
  ::drawScene(scene, textures);
}
