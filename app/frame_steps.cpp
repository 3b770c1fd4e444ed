// The per-frame steps around drawing: timing, camera, help panel, frame-rate text.
#include <cstdio>

#include "app/frmMain.h"
#include "frame/frame_keys.h"
#include "platform/bitmap_font.h"
#include "platform/clock.h"
#include "platform/locale.h"
#include "platform/text.h"
#include "render/help.h"
#include "render/lighting.h"
#include "render/overlay.h"
#include "render/progress.h"
#include "render/render.h"

void frmMain::updateTiming() {
  const ClockReadings clocks = {platform::tickCount(), platform::performanceCounter(),
                                platform::performanceFrequency()};
  ::updateTiming(timing, clocks);
}

int32_t frmMain::timeFactor() const {
  return ::timeFactor(timing.frameTime);
}

void frmMain::updateCamera() {
  int32_t held[kKeySlots];
  keysForFrame(keys, pressedSinceFrame, held);
  camera = stepCamera(steerCamera(camera, mouse), held, timeFactor());
  mouse = MouseInput{};
  loadCameraView(cameraView(camera, aspect), gl);
  placeLight(lightFromEye(camera, kLightRise), gl);
}

void frmMain::prepareFpsText() {
  decimalPoint = platform::decimalSeparator();
  // GLUT's own table first: glutInit would open a second display connection and set up the GL
  // driver on it again, a fifth of the start-up. GLUT itself only if the table is not as known,
  // and only where the backend has a display for it.
  std::string failure;
  fpsFontReady =
      platform::initBitmapFontWithoutDisplay(failure) || backend->initBitmapFont(failure);
  if (!fpsFontReady)
    platform::printLine(stderr, "texcoord-viewer: ", failure + "; no frame rate shown");
}

void frmMain::drawHelp() {
  if (view.helpShown && fpsFontReady) ::drawHelp();
}

void frmMain::drawFps(double& value) {
  if (view.readoutShown && fpsFontReady) ::drawFps(value, decimalPoint);
}

void frmMain::drawImportProgress() {
  std::string name;
  int percent = 0;
  if (pendingProgress(pendingImport, name, percent)) drawProgress(name, percent);
}
