// A real Mesa GL context with no window: EGL surfaceless, drawing into a framebuffer object.
#pragma once

#include <string>

#include "platform/offscreen_surface.h"
#include "tests/support/image_file.h"

class OffscreenContext {
 public:
  // Makes a compatibility-profile context current with a width x height RGBA8 colour buffer
  // and a 24/8 depth-stencil buffer bound, and the viewport set to it.
  OffscreenContext(int width, int height);
  ~OffscreenContext();
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;

  bool ok() const { return ok_; }
  const std::string& failure() const { return failure_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // The colour buffer, top row first.
  RgbImage readPixels() const;

 private:
  bool ok_ = false;
  std::string failure_;
  int width_, height_;
  platform::OffscreenSurface* surface_ = nullptr;
};

// For a test body: skips nothing; a context that cannot be made fails the test loudly.
#define ASSERT_CONTEXT(ctx) ASSERT_TRUE((ctx).ok()) << (ctx).failure()
