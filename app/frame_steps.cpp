// The per-frame steps around drawing: timing, camera, help panel, frame-rate text.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/frmMain.h"
#include "app/statistics.h"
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
#include "render/scene_renderer.h"
#include "render/text_panel.h"

void frmMain::updateTiming() {
  const ClockReadings clocks = {platform::tickCount(), platform::performanceCounter(),
                                platform::performanceFrequency()};
  ::updateTiming(timing, clocks);
}

int32_t frmMain::timeFactor() const {
  return ::timeFactor(timing.frameTime);
}

void frmMain::updateCamera() {
  if (view.cameraMode == CameraMode::kOrbit) {
    const OrbitInput none{};
    if (std::memcmp(&orbitInput, &none, sizeof none) != 0) orbitFramed = false;
    orbit = steerOrbit(orbit, orbitInput, sphere.radius, viewportHeight);
    orbitInput = OrbitInput{};
    loadCameraView(orbitView(orbit, aspect, sphere), gl);
    placeLight(lightFromOrbit(orbit, kLightRise), gl);
    return;
  }
  int32_t held[kKeySlots];
  keysForFrame(keys, pressedSinceFrame, held);
  // A model's walk covers it at the pace the scene's walk covers a house; the scene's is as it is.
  const double scale = modelShown ? walkScaleForRadius(sphere.radius) : 1.0;
  camera = stepCamera(steerCamera(camera, mouse, scale), held, timeFactor(), scale);
  mouse = MouseInput{};
  if (modelShown)
    loadCameraView(modelWalkView(camera, aspect, sphere), gl);
  else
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

void frmMain::drawStatistics() {
  // The calls' panel has the same corner; it wins.
  if (!view.statisticsShown || view.callsShown || !fpsFontReady) return;
  const auto sizeOf = [this](int32_t slot) {
    TextureSize size;
    textureSize(textureForSlot(textures, slot), size.width, size.height);
    return size;
  };
  drawPanel(statisticsRows(scene, sizeOf, view.look == SceneLook::Batches, importMs, firstFrameMs),
            PanelCorner::kTopRight);
}

void frmMain::drawFps(double& value) {
  if (view.readoutShown && fpsFontReady) ::drawFps(value, decimalPoint);
}

void frmMain::drawImportProgress() {
  std::string name;
  int percent = 0;
  if (pendingProgress(pendingImport, name, percent)) drawProgress(name, percent);
}
