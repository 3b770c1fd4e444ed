// The offscreen surface on EGL's surfaceless platform (Mesa), drawing into a framebuffer object.
#include "platform/offscreen_surface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdlib>

namespace platform {

namespace {

// Filled by loadFramebufferCalls and kept with the surface, because destroyOffscreenSurface needs
// the delete calls again.
struct FramebufferCalls {
  PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
  PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
  PFNGLGENRENDERBUFFERSPROC genRenderbuffers;
  PFNGLBINDRENDERBUFFERPROC bindRenderbuffer;
  PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers;
  PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus;
};

// Always returns false, so a caller can record the reason and give up in one statement.
bool fail(std::string& failure, const std::string& why) {
  failure = why;
  return false;
}

template <class F>
bool load(F& fn, const char* name) {
  fn = reinterpret_cast<F>(eglGetProcAddress(name));
  return fn != nullptr;
}

bool loadFramebufferCalls(FramebufferCalls& f) {
  // Stops at the first call that cannot be found; those after it stay null.
  return load(f.genFramebuffers, "glGenFramebuffers") &&
         load(f.bindFramebuffer, "glBindFramebuffer") &&
         load(f.deleteFramebuffers, "glDeleteFramebuffers") &&
         load(f.genRenderbuffers, "glGenRenderbuffers") &&
         load(f.bindRenderbuffer, "glBindRenderbuffer") &&
         load(f.deleteRenderbuffers, "glDeleteRenderbuffers") &&
         load(f.renderbufferStorage, "glRenderbufferStorage") &&
         load(f.framebufferRenderbuffer, "glFramebufferRenderbuffer") &&
         load(f.checkFramebufferStatus, "glCheckFramebufferStatus");
}

// Mesa unloads its driver in eglTerminate; what the driver's globals held would then read as
// leaked under LeakSanitizer. Marking the loaded driver never-unload keeps those globals.
void keepDriverLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        const std::string suffix = "_dri.so";
        // The length test comes first because the start position is an unsigned subtraction that
        // would wrap on a shorter name. RTLD_NOLOAD loads nothing new: it only adds the
        // never-unload flag to an object already in the process.
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
          dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

}  // namespace

// The defaults mean "not made yet". destroyOffscreenSurface reads them to tell how far creation
// got, so a half-built surface can be handed to it.
struct OffscreenSurface {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  FramebufferCalls calls{};
  GLuint framebuffer = 0, colour = 0, depth = 0;
};

namespace {

// A surfaceless display and a current compatibility-profile context on it.
bool makeContext(OffscreenSurface& s, std::string& failure) {
  // A failure is told in one line of ours; Mesa's own warnings stay quiet unless asked for.
  setenv("EGL_LOG_LEVEL", "fatal", 0);
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) return fail(failure, "EGL has no eglGetPlatformDisplayEXT");
  s.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (s.display == EGL_NO_DISPLAY || !eglInitialize(s.display, nullptr, nullptr)) {
    // Back to the empty value, so that cleanup does not terminate a display that was never
    // initialised.
    s.display = EGL_NO_DISPLAY;
    return fail(failure, "cannot initialise EGL's surfaceless display");
  }
  // Has to follow eglInitialize, which loads the driver: only objects already loaded are visited.
  keepDriverLoaded();
  // EGL creates OpenGL ES contexts unless told otherwise, so this comes before eglCreateContext.
  if (!eglBindAPI(EGL_OPENGL_API)) return fail(failure, "EGL cannot bind desktop OpenGL");
  // No surface type: surfaceless configs have no window bit, the default this would ask for.
  const EGLint configAttribs[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                  EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  // eglChooseConfig also succeeds when nothing matches, hence the check on the count.
  if (!eglChooseConfig(s.display, configAttribs, &config, 1, &configs) || configs < 1)
    return fail(failure, "no EGL config for desktop OpenGL");
  const EGLint contextAttribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                   EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  s.context = eglCreateContext(s.display, config, EGL_NO_CONTEXT, contextAttribs);
  if (s.context == EGL_NO_CONTEXT)
    return fail(failure, "cannot create a compatibility-profile OpenGL context");
  // Without a surface there is no default framebuffer to draw on; makeFramebuffer supplies the
  // target.
  if (!eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, s.context))
    return fail(failure, "cannot make the OpenGL context current without a surface");
  return true;
}

// The colour and depth-stencil buffers, attached to a bound framebuffer.
bool makeFramebuffer(OffscreenSurface& s, int width, int height, std::string& failure) {
  FramebufferCalls& f = s.calls;
  if (!loadFramebufferCalls(f))
    return fail(failure, "the OpenGL context has no framebuffer objects");
  f.genRenderbuffers(1, &s.colour);
  f.bindRenderbuffer(GL_RENDERBUFFER, s.colour);
  f.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  f.genRenderbuffers(1, &s.depth);
  f.bindRenderbuffer(GL_RENDERBUFFER, s.depth);
  f.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  f.genFramebuffers(1, &s.framebuffer);
  f.bindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
  // Depth and stencil share one packed renderbuffer, so two attachments cover all three buffers.
  f.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.colour);
  f.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s.depth);
  // A size the driver refuses leaves a renderbuffer without storage, which shows up here as an
  // incomplete framebuffer.
  if (f.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    return fail(failure, "cannot make a " + std::to_string(width) + "x" + std::to_string(height) +
                             " framebuffer");
  // A context first made current without a surface starts with an empty viewport. The framebuffer
  // stays bound, so later drawing lands in it.
  glViewport(0, 0, width, height);
  return true;
}

}  // namespace

void keepDriverCachesInMemory() {
  // Overwrites a value the user has set, unlike EGL_LOG_LEVEL in makeContext. It must run before
  // the driver starts, so before the first surface is created.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
}

OffscreenSurface* createOffscreenSurface(int width, int height, std::string& failure) {
  auto* surface = new OffscreenSurface;
  // The framebuffer step needs the context that makeContext leaves current, and is skipped if that
  // fails. On success the context is still current on the calling thread.
  if (!makeContext(*surface, failure) || !makeFramebuffer(*surface, width, height, failure)) {
    destroyOffscreenSurface(surface);
    return nullptr;
  }
  return surface;
}

// A context can be current on only one thread at a time: the thread that has it must pass false
// before another passes true. The surface must not be null in either case.
bool makeOffscreenCurrent(OffscreenSurface* s, bool current) {
  if (current) return eglMakeCurrent(s->display, EGL_NO_SURFACE, EGL_NO_SURFACE, s->context);
  return eglMakeCurrent(s->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void destroyOffscreenSurface(OffscreenSurface* s) {
  if (!s) return;
  // A non-zero name also proves that every framebuffer call was loaded, since names are generated
  // only after that check.
  if (s->framebuffer) {
    // The framebuffer's names belong to the context: it is current while they go.
    makeOffscreenCurrent(s, true);
    s->calls.deleteFramebuffers(1, &s->framebuffer);
    s->calls.deleteRenderbuffers(1, &s->colour);
    s->calls.deleteRenderbuffers(1, &s->depth);
  }
  if (s->display != EGL_NO_DISPLAY) {
    // Released first, because destroying a context that is still current only marks it for later
    // deletion. The display goes last, as the context belongs to it.
    eglMakeCurrent(s->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (s->context != EGL_NO_CONTEXT) eglDestroyContext(s->display, s->context);
    eglTerminate(s->display);
  }
  delete s;
}

}  // namespace platform
