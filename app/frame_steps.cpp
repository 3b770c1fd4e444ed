// The per-frame steps around drawing: timing, camera, frame-rate text.
#include "app/frmMain.h"
#include "platform/clock.h"

void frmMain::updateTiming() {
  const ClockReadings clocks = {platform::tickCount(), platform::performanceCounter(),
                                platform::performanceFrequency()};
  ::updateTiming(timing, clocks);
}

int32_t frmMain::timeFactor() const { return ::timeFactor(timing.frameTime); }

void frmMain::updateCamera() {
  camera = stepCamera(camera, keys, timeFactor());
  loadCameraView(camera, aspect);
}

void frmMain::drawFps(double&) {}
