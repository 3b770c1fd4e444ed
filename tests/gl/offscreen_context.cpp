#include "tests/gl/offscreen_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>

namespace {

PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
PFNGLGENRENDERBUFFERSPROC genRenderbuffers;
PFNGLBINDRENDERBUFFERPROC bindRenderbuffer;
PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers;
PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage;
PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer;
PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus;

// Mesa unloads its driver in eglTerminate; what the driver's globals held would then read as
// leaked under LeakSanitizer. Marking the loaded driver never-unload keeps those globals.
void keepDriverLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        const std::string suffix = "_dri.so";
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
          dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

template <class F>
bool load(F& fn, const char* name) {
  fn = reinterpret_cast<F>(eglGetProcAddress(name));
  return fn != nullptr;
}

}  // namespace

OffscreenContext::OffscreenContext(int width, int height) : width_(width), height_(height) {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) {
    failure_ = "no eglGetPlatformDisplayEXT";
    return;
  }
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
    failure_ = "cannot initialise the surfaceless EGL display";
    return;
  }
  display_ = display;
  keepDriverLoaded();
  if (!eglBindAPI(EGL_OPENGL_API)) {
    failure_ = "EGL cannot bind desktop OpenGL";
    return;
  }
  // No surface type: surfaceless configs have no window bit, the default this would ask for.
  const EGLint configAttribs[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                  EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  if (!eglChooseConfig(display, configAttribs, &config, 1, &configs) || configs < 1) {
    failure_ = "no EGL config for desktop OpenGL";
    return;
  }
  const EGLint contextAttribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                   EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
  if (context == EGL_NO_CONTEXT) {
    failure_ = "cannot create a compatibility-profile GL context";
    return;
  }
  context_ = context;
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    failure_ = "cannot make the context current without a surface";
    return;
  }
  if (!load(genFramebuffers, "glGenFramebuffers") || !load(bindFramebuffer, "glBindFramebuffer") ||
      !load(deleteFramebuffers, "glDeleteFramebuffers") ||
      !load(genRenderbuffers, "glGenRenderbuffers") ||
      !load(bindRenderbuffer, "glBindRenderbuffer") ||
      !load(deleteRenderbuffers, "glDeleteRenderbuffers") ||
      !load(renderbufferStorage, "glRenderbufferStorage") ||
      !load(framebufferRenderbuffer, "glFramebufferRenderbuffer") ||
      !load(checkFramebufferStatus, "glCheckFramebufferStatus")) {
    failure_ = "no framebuffer objects";
    return;
  }
  genRenderbuffers(1, &colour_);
  bindRenderbuffer(GL_RENDERBUFFER, colour_);
  renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  genRenderbuffers(1, &depth_);
  bindRenderbuffer(GL_RENDERBUFFER, depth_);
  renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  genFramebuffers(1, &framebuffer_);
  bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
  framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  if (checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    failure_ = "the framebuffer is not complete";
    return;
  }
  glViewport(0, 0, width, height);
  ok_ = true;
}

OffscreenContext::~OffscreenContext() {
  if (context_ && framebuffer_) {
    deleteFramebuffers(1, &framebuffer_);
    deleteRenderbuffers(1, &colour_);
    deleteRenderbuffers(1, &depth_);
  }
  if (display_) {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_) eglDestroyContext(display_, context_);
    eglTerminate(display_);
  }
}

RgbImage OffscreenContext::readPixels() const {
  RgbImage image;
  image.width = width_;
  image.height = height_;
  std::vector<uint8_t> bottomUp(static_cast<size_t>(width_) * height_ * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
  image.rgb.resize(bottomUp.size());
  const size_t row = static_cast<size_t>(width_) * 3;
  for (int y = 0; y < height_; ++y)
    std::memcpy(&image.rgb[y * row], &bottomUp[(height_ - 1 - y) * row], row);
  return image;
}
