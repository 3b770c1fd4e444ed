// The per-frame steps around drawing: timing, camera, help panel, frame-rate text.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

namespace {

// The batches listed one by one; the rest are counted.
constexpr int kListedBatches = 12;

std::string millis(int64_t ms) {
  return ms < 0 ? "-" : std::to_string(ms) + " ms";
}

}  // namespace

void frmMain::drawStatistics() {
  // The calls' panel has the same corner; it wins.
  if (!view.statisticsShown || view.callsShown || !fpsFontReady) return;
  const int32_t points = scene.pointCount;
  std::vector<int32_t> slots;
  for (int32_t k = 1; k <= scene.batchCount; ++k) slots.push_back(scene.batches[k].texture);
  std::sort(slots.begin(), slots.end());
  const auto materials = std::unique(slots.begin(), slots.end()) - slots.begin();
  std::vector<std::pair<std::string, std::string>> rows = {
      {"vertices", std::to_string(scene.vertexCount)},
      {"triangles", std::to_string((scene.vertexCount - points) / 3)},
      {"points", std::to_string(points)},
      {"materials", std::to_string(materials)},
      {"draw batches", std::to_string(scene.batchCount) + " glDrawArrays a frame"},
  };
  for (int32_t k = 1; k <= scene.batchCount && k <= kListedBatches; ++k) {
    const DrawBatch& b = scene.batches[k];
    int width = 0, height = 0;
    textureSize(textureForSlot(textures, b.texture), width, height);
    const bool dots = isPointBatch(scene, k);
    rows.push_back({"  batch " + std::to_string(k),
                    std::to_string(dots ? b.count : b.count / 3) +
                        (dots ? " points" : " triangles") + ", slot " + std::to_string(b.texture) +
                        ", " + std::to_string(width) + "x" + std::to_string(height)});
  }
  if (scene.batchCount > kListedBatches)
    rows.push_back({"  ...", std::to_string(scene.batchCount - kListedBatches) + " more"});
  rows.push_back({"import", millis(importMs)});
  rows.push_back({"first frame", millis(firstFrameMs)});
  std::vector<PanelRow> panel;
  for (auto& [key, value] : rows) panel.push_back({std::move(key), std::move(value)});
  drawPanel(panel, PanelCorner::kTopRight);
}

void frmMain::drawFps(double& value) {
  if (view.readoutShown && fpsFontReady) ::drawFps(value, decimalPoint);
}

void frmMain::drawImportProgress() {
  std::string name;
  int percent = 0;
  if (pendingProgress(pendingImport, name, percent)) drawProgress(name, percent);
}
