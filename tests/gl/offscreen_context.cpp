/*
 * Ties an offscreen GL surface to a test object's lifetime: construction records success or the
 * failure text, destruction releases the surface, and readPixels moves the frame's bytes into an
 * RgbImage.
 */
#include "tests/gl/offscreen_context.h"

#include "platform/offscreen_surface.h"
#include "render/picture.h"

OffscreenContext::OffscreenContext(int width, int height) : width_(width), height_(height) {
  surface_ = platform::createOffscreenSurface(width, height, failure_);
  ok_ = surface_ != nullptr;
}

OffscreenContext::~OffscreenContext() {
  platform::destroyOffscreenSurface(surface_);
}

RgbImage OffscreenContext::readPixels() const {
  Picture picture = readFrame(width_, height_);
  RgbImage image;
  image.width = picture.width;
  image.height = picture.height;
  image.rgb = std::move(picture.rgb);
  return image;
}
