/*
 * Runs the program from the window to the exit: load makes the GL context, startUp fills the
 * state, and frameLoop repeats dispatch, draw and swap until Escape or a close. Window and menu
 * events come in through callbacks that carry the object as an untyped pointer. The key handlers
 * record input in tables and flags, which the loop and the camera step read later. GL work has to
 * fall between makeWindowContext and the release of the context at the end of load.
 */
#include "app/frmMain.h"

#include <algorithm>
#include <iterator>

#include "app/startup_marks.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/user_dirs.h"
#include "render/draw_modes.h"
#include "render/render.h"
#include "render/scene_renderer.h"

namespace {

constexpr int kExitOk = 0, kExitFailed = 1;

// The cast holds because the menu items and the window callbacks below are all registered with a
// frmMain's own this.
frmMain& formOf(void* user) {
  return *static_cast<frmMain*>(user);
}

}  // namespace

frmMain::frmMain() {
  // The items keep this object's address, so it has to stay in place for as long as the menu
  // lives.
  mnuContextual = platform::createMenu("Contextual");
  mnuLighting = platform::addMenuItem(
      mnuContextual, "&Lighting", [](void* form) { formOf(form).mnuLightingClick(); }, this);
  mnuWireframe = platform::addMenuItem(
      mnuContextual, "Wireframe", [](void* form) { formOf(form).mnuWireframeClick(); }, this);
}

// The window and the menu go with the window object; in the program that is at the process end.
frmMain::~frmMain() {
  // Null when openWindow was never called.
  if (window) backend->destroyWindow(window);
  platform::destroyMenu(mnuContextual);
}

// The lambdas capture nothing; each finds its object through the user pointer, so c.user has to be
// set.
platform::WindowCallbacks frmMain::windowCallbacks() {
  platform::WindowCallbacks c;
  c.user = this;
  c.resize = [](void* form) { formOf(form).resize(); };
  c.unload = [](void* form, bool& cancel) { formOf(form).unload(cancel); };
  c.keyDown = [](void* form, int code, int shift) { formOf(form).keyDown(code, shift); };
  c.keyUp = [](void* form, int code, int shift) { formOf(form).keyUp(code, shift); };
  c.mouseDown = [](void* form, int button, int shift, int x, int y) {
    formOf(form).mouseDown(button, shift, x, y);
  };
  c.mouseMove = [](void* form, int x, int y) { formOf(form).mouseMove(x, y); };
  c.mouseUp = [](void* form, int button, int shift, int x, int y) {
    formOf(form).mouseUp(button, shift, x, y);
  };
  c.mouseWheel = [](void* form, int notches) { formOf(form).mouseWheel(notches); };
  c.pathDropped = [](void* form, const std::string& path) { formOf(form).pathDropped(path); };
  return c;
}

void frmMain::openWindow(const platform::Backend& on, const char* caption, int width, int height) {
  // Stored because the later calls on the window, up to its destruction, must go to the backend
  // that made it.
  backend = &on;
  window = backend->createWindow(caption, width, height, windowCallbacks());
}

bool frmMain::load(std::string& failure) {
  // A window closed before the loop starts is a normal end, with no context made yet.
  if (quitting) return true;

  std::string noContext;
  const bool context = makeWindowContext(noContext);
  markStartup("context");
  // A picture's scene was opening meanwhile. Its failure is told first: it was asked for first.
  if (!takePictureScene(failure)) return false;
  markStartup("scene_open");
  if (!context) {
    failure = noContext;
    return false;
  }
  backend->finishShowing(window);
  markStartup("show");
  startUp();

  frameLoop();
  // An import still running is of no more use: its child ends with it.
  abandonPendingImport(pendingImport);
  // Waits for the screenshots still being written, so each gets its log line before the run ends.
  logScreenshots(true);

  // The context is made non-current before it is deleted.
  backend->makeCurrent(window, nullptr);
  backend->deleteContext(window, renderContext);
  renderContext = nullptr;
  // On a window this can end the process, so work that must happen belongs above it.
  backend->endRun(outputFailure.empty() ? kExitOk : kExitFailed);
  failure = outputFailure;
  return outputFailure.empty();
}

bool frmMain::makeWindowContext(std::string& failure) {
  pixelFormatDesc = viewerPixelFormat();
  // The order is fixed: choose a format, set it, then create the context, which depends on the
  // window's format. A result of 0 means none was found.
  pixelFormat = backend->choosePixelFormat(window, pixelFormatDesc);
  if (pixelFormat == 0 || !backend->setPixelFormat(window, pixelFormat, pixelFormatDesc)) {
    failure = "no OpenGL pixel format with double buffering, 24 depth and 8 stencil bits";
    return false;
  }
  markStartup("pixel_format");
  std::string reason;
  renderContext = backend->showWithContext(window, reason);
  if (!renderContext || !backend->makeCurrent(window, renderContext)) {
    // A reason given by the backend is kept; this one fills in when there is none.
    if (reason.empty()) reason = "cannot create an OpenGL context on the window";
    failure =
        outputFile.empty() ? reason : "no OpenGL context to draw " + outputFile + " in: " + reason;
    return false;
  }
  return true;
}

void frmMain::startUp() {
  setFixedGlState();
  applyView();  // the menu's marks and GL as the command line left the view
  markStartup("fixed_state");
  prepareFpsText();
  markStartup("readout");
  programFolder = platform::programFolder();
  homeFolder = platform::homeFolder();
  chooseLogFile();
  // Has to follow chooseLogFile, which settles where these lines go; the list is then emptied so
  // they are not logged twice.
  logOpenMessages(openMessages, currentSource().model);
  openMessages.clear();
  chooseTextureCache();
  // A scene the command line named opens beside the frame loop, on an empty scene meanwhile.
  if (!scenePending(pendingImport)) {
    loadTextures();
    loadScene();
    markStartup("scene");
    loadNumberedTextures();
    sceneChanged(true);
  }
  // Comes after sceneChanged because it reads the sphere and modelShown set there.
  placeCamera();
  if (watching) watchScene();
}

void frmMain::keyDown(int keyCode, int) {
  // The code indexes both key tables, so one outside them is dropped.
  if (keyCode < 0 || keyCode >= kKeySlots) return;
  // A held key repeats its key-down; only the first one is a press.
  const bool pressed = keys[keyCode] == 0;
  keys[keyCode] = 1;
  // keyUp leaves this mark alone. A key tapped within one dispatch ends with keys at 0 and this at
  // 1, so updateCamera and frameContinues still see it.
  pressedSinceFrame[keyCode] = 1;
  if (pressed) keyPressed(keyCode);
}

void frmMain::keyPressed(int keyCode) {
  if (keyCode == kKeyHome) placeCamera();
  // Only a request: frameLoop saves the picture once the frame has been drawn.
  if (keyCode == kKeyScreenshot) screenshotRequested = true;
  if (keyCode == kKeyH || keyCode == kKeyF1) view.helpShown = !view.helpShown;
  if (keyCode == kKeyF5) reloadScene();
  switchView(keyCode);
  if (keyCode == kKeyL) mnuLightingClick();
  if (keyCode == kKeyE) mnuWireframeClick();
  if (keyCode == kKeyO) switchCameraMode();
  if (keyCode == kKeyI) view.statisticsShown = !view.statisticsShown;
}

void frmMain::keyUp(int keyCode, int) {
  if (keyCode >= 0 && keyCode < kKeySlots) keys[keyCode] = 0;
}

void frmMain::unload(bool&) {
  // The cancel argument is left as it came. The flag makes frameLoop stop right after the
  // dispatch, before it draws again.
  quitting = true;
}

void frmMain::setFixedGlState() {
  ::setFixedState();
}

void frmMain::loadScene() {
  std::string problem;
  // The result replaces the scene even when a problem is reported; the problem is logged after the
  // lines from the callback.
  scene =
      currentSource().loadGeometry(problem, [this](const std::string& line) { writeLog(line); });
  if (!problem.empty()) writeLog(problem);
}

void frmMain::placeCamera() {
  camera = CameraState{};
  mouse = MouseInput{};
  orbitInput = OrbitInput{};
  if (modelShown) {
    // Both cameras are set and cameraMode is left alone, so Home during a walk round a model also
    // returns to the framed view.
    orbit = frameModel(sphere, aspect);
    orbitFramed = true;
    camera = walkFromOrbit(orbit);
    return;
  }
  camera.height = kStartHeight;
  // The eye stands camera.height above the start point, so the height has to be set first.
  camera.position = {kStartPosition.x, kStartPosition.y + camera.height, kStartPosition.z};
}

void frmMain::sceneChanged(bool toStart) {
  // Measured for a scene folder too, since switchCameraMode can put that into orbit as well.
  sphere = boundingSphere(scene.vertices.data(), scene.vertexCount);
  modelShown = currentSource().model;
  if (!modelShown) return;
  // A model is seen as a model: lit, unless the command line said otherwise.
  view.lighting = startLighting.value_or(true);
  // With toStart false the camera mode stays as it is, while the lighting above is set either way.
  if (toStart) view.cameraMode = CameraMode::kOrbit;
  applyView();
}

void frmMain::switchCameraMode() {
  if (view.cameraMode == CameraMode::kOrbit) {
    camera = walkFromOrbit(orbit);
    view.cameraMode = CameraMode::kWalk;
  } else {
    orbit = orbitFromWalk(camera, sphere.centre, sphere.radius);
    // This orbit follows from where the walk stood, so a resize must not replace it with the
    // framed start.
    orbitFramed = false;
    view.cameraMode = CameraMode::kOrbit;
  }
  // Travel gathered before the switch is dropped, or it would move the new camera on the next
  // frame.
  mouse = MouseInput{};
  orbitInput = OrbitInput{};
}

void modelClientSize(int screenWidth, int screenHeight, int& width, int& height) {
  if (screenWidth <= 0 || screenHeight <= 0) return;
  // Each side is capped by itself: 1600x1000 gives 1066x666, fractions cut off, while 2560x1440
  // gives 1706 and 960, capped to 1280x800.
  width = std::min(kModelWindowWidth, static_cast<int>(screenWidth * kModelWindowShare));
  height = std::min(kModelWindowHeight, static_cast<int>(screenHeight * kModelWindowShare));
}

bool frmMain::frameContinues() const {
  return keys[kKeyEscape] == 0 && pressedSinceFrame[kKeyEscape] == 0 && !quitting;
}

void frmMain::beginFrameInput() {
  std::fill(std::begin(pressedSinceFrame), std::end(pressedSinceFrame), 0);
}

void frmMain::frameLoop() {
  while (frameContinues()) {
    // Belongs between the loop's test and the dispatch. Any earlier, a tapped Escape would be
    // wiped before frameContinues saw it; any later, the new presses would be lost.
    beginFrameInput();
    backend->dispatchEvents(window);
    if (quitting) break;
    if (folderWatch) reloadOnSave();
    markStartup("frame_events");
    // Runs before drawFrame, so a scene that has finished opening shows in this very frame.
    takeOpenedScene();
    drawFrame();
    // This and writeOutput need the frame just drawn, so they come before the swap, after which
    // the back buffer's content is undefined.
    if (screenshotRequested) saveScreenshot();
    if (!outputFile.empty()) writeOutput();
    backend->swapBuffers(window);
    markStartup("frame_swap");
    // Negative until the first swap; later frames leave the figure alone.
    if (firstFrameMs < 0) firstFrameMs = static_cast<int64_t>(platform::tickCount() - startTick);
    if (!pendingScreenshots.empty()) logScreenshots(false);
  }
}

void frmMain::drawFrame() {
  // The calls that draw the scene are listed when a panel or a trace wants them.
  frameCalls.clear();
  // Set anew each frame and before updateCamera, whose GL calls also go through gl. A null record
  // means nothing is listed.
  gl.record = view.callsShown || !traceFile.empty() ? &frameCalls : nullptr;
  // Goes before updateCamera, which scales the walk's step by the frame time measured here.
  updateTiming();
  updateCamera();
  applyDrawModes(view.lighting, view.wireframe, gl);
  drawScene();
  markStartup("frame_scene");
  drawHelp();
  drawCalls();
  drawImportProgress();
  drawStatistics();
  drawFps(timing.fps);
  markStartup("frame_readout");
}

void frmMain::drawScene() {
  // A probe of 0 stands for textures not made yet, so a run that stays with the textured look
  // never makes them.
  if (view.look != SceneLook::Textured && viewTextures.probe == 0)
    viewTextures = makeViewTextures();
  ::drawScene(scene, textures,
              SceneStyle{view.look, viewTextures, pointSizeFor(viewportHeight, scene.pointCount)},
              gl);
  if (view.normalsShown) {
    // The flag, not an empty result, tells whether the lines were made, so a scene without any is
    // not worked through every frame.
    if (!normalLinesMade) normalLines = ::normalLines(scene);
    normalLinesMade = true;
    drawNormals(normalLines, gl);
  }
  // Done here, before drawFrame goes on to the panels, so the trace ends with the scene's calls.
  if (!traceFile.empty()) writeTrace();
}
