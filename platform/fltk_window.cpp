// The window services on FLTK 1.3 and X11.
#include <FL/Fl.H>
#include <FL/Fl_Gl_Window.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/x.H>
#include <GL/glx.h>
#include <X11/XKBlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/bitmap_font.h"
#include "platform/frame_counter.h"
#include "platform/keymap.h"
#include "platform/uri_list.h"
#include "platform/window.h"

namespace platform {

namespace {

constexpr double kShowTimeoutSeconds = 5.0;

// Mouse buttons and modifier keys as the handlers expect them: 1 left, 2 right, 4 middle;
// 1 Shift, 2 Control, 4 Alt.
int buttonCode(int fltkButton) {
  switch (fltkButton) {
    case FL_LEFT_MOUSE:
      return 1;
    case FL_RIGHT_MOUSE:
      return 2;
    case FL_MIDDLE_MOUSE:
      return 4;
    default:
      return 0;
  }
}

int shiftState() {
  const int s = Fl::event_state();
  return ((s & FL_SHIFT) ? 1 : 0) | ((s & FL_CTRL) ? 2 : 0) | ((s & FL_ALT) ? 4 : 0);
}

}  // namespace

class GlWindow : public Fl_Gl_Window {
 public:
  GlWindow(const WindowCallbacks& owner, int w, int h, const char* caption)
      : Fl_Gl_Window(w, h), owner_(owner), caption_(caption) {
    label(caption_.c_str());
    end();
    resizable(this);
    callback(closeBox, this);
  }

  int handle(int event) override {
    switch (event) {
      case FL_KEYDOWN:
      case FL_KEYUP: {
        const int code = virtualKeyFromFltk(Fl::event_key());
        if (code >= 0) {
          if (event == FL_KEYDOWN) {
            pressedBy_[code] = Fl::event_key();
            if (owner_.keyDown) owner_.keyDown(owner_.user, code, shiftState());
          } else {
            pressedBy_[code] = 0;
            reportKeyUp(code, shiftState());
          }
        }
        return 1;  // every key is ours, so FLTK never turns Escape into a close
      }
      case FL_SHORTCUT:
        return 1;
      // Keys released while another window had the keyboard sent us nothing.
      case FL_UNFOCUS:
      case FL_FOCUS:
        releaseKeysNoLongerHeld();
        return 1;
      case FL_PUSH: {
        const int button = buttonCode(Fl::event_button());
        if (button && owner_.mouseDown)
          owner_.mouseDown(owner_.user, button, shiftState(), Fl::event_x(), Fl::event_y());
        return 1;
      }
      case FL_DRAG:
        if (owner_.mouseMove) owner_.mouseMove(owner_.user, Fl::event_x(), Fl::event_y());
        return 1;
      case FL_MOUSEWHEEL:
        // FLTK counts notches towards the user as positive.
        if (Fl::event_dy() != 0 && owner_.mouseWheel)
          owner_.mouseWheel(owner_.user, -Fl::event_dy());
        return 1;
      case FL_RELEASE: {
        const int button = buttonCode(Fl::event_button());
        if (button && owner_.mouseUp)
          owner_.mouseUp(owner_.user, button, shiftState(), Fl::event_x(), Fl::event_y());
        return 1;
      }
      // A drop: accept it wherever it lands; FLTK then pastes the dropped list to us. FLTK
      // hands the release to the widget below the mouse, which only motion inside the window
      // would have set: a drag from another program holds the pointer, so the window claims
      // that place itself while the drag is over it.
      case FL_DND_ENTER:
      case FL_DND_DRAG:
        Fl::belowmouse(this);
        return 1;
      case FL_DND_LEAVE:
      case FL_DND_RELEASE:
        return 1;
      case FL_PASTE: {
        // One scene at a time: of several dropped items the first one opens.
        const std::vector<std::string> paths = pathsFromUriList(Fl::event_text());
        if (owner_.pathDropped)
          owner_.pathDropped(owner_.user, paths.empty() ? std::string() : paths.front());
        return 1;
      }
      case FL_SHOW: {
        const int r = Fl_Gl_Window::handle(event);
        // Coming back from minimized: the size may have changed meanwhile.
        if (started_ && context()) deliverResize();
        return r;
      }
      default:
        return Fl_Gl_Window::handle(event);
    }
  }

  void resize(int x, int y, int w, int h) override {
    const bool sizeChanged = w != this->w() || h != this->h();
    Fl_Gl_Window::resize(x, y, w, h);
    if (started_ && sizeChanged && context()) deliverResize();
  }

  void setCaption(const char* caption) {
    caption_ = caption;
    label(caption_.c_str());
  }

  // The icon images stay with the window, whether or not FLTK copies them.
  void setIdentity(const char* windowClass, std::vector<IconImage> icons) {
    xclass(windowClass);
    iconImages_ = std::move(icons);
    iconViews_.clear();
    std::vector<const Fl_RGB_Image*> views;
    for (IconImage& icon : iconImages_) {
      iconViews_.push_back(
          std::make_unique<Fl_RGB_Image>(icon.rgba.data(), icon.size, icon.size, 4));
      views.push_back(iconViews_.back().get());
    }
    this->icons(views.data(), static_cast<int>(views.size()));
  }

  // FLTK keeps the attribute list and reads it again in show(): it lives as long as the window.
  bool setGlxAttributes(std::vector<int> attributes) {
    glxAttributes_ = std::move(attributes);
    return mode(glxAttributes_.data()) != 0;
  }

  void markStarted() { started_ = true; }
  void deliverResize() {
    if (owner_.resize) owner_.resize(owner_.user);
  }

  // A key released while another window had the keyboard (the pop-up menu, another program)
  // never reached us: report it released, so that it does not stay down in the key table.
  void releaseKeysNoLongerHeld() {
    for (int code = 0; code < kKeySlots; ++code) {
      if (pressedBy_[code] != 0 && !Fl::get_key(pressedBy_[code])) {
        pressedBy_[code] = 0;
        reportKeyUp(code, 0);
      }
    }
  }

 protected:
  // The frame loop draws and swaps every frame; FLTK's own redraws would only flicker.
  void flush() override {}
  void draw() override {}

 private:
  static void closeBox(Fl_Widget*, void* self) {
    GlWindow* w = static_cast<GlWindow*>(self);
    bool cancel = false;
    if (w->owner_.unload) w->owner_.unload(w->owner_.user, cancel);
  }

  void reportKeyUp(int code, int shift) {
    if (owner_.keyUp) owner_.keyUp(owner_.user, code, shift);
  }

  WindowCallbacks owner_;
  std::string caption_;
  bool started_ = false;
  int pressedBy_[kKeySlots] = {};      // the FLTK key that each reported-down code came from
  std::vector<int> glxAttributes_;     // the pixel format FLTK asks GLX for, None-terminated
  std::vector<IconImage> iconImages_;  // the window icon in each size
  std::vector<std::unique_ptr<Fl_RGB_Image>> iconViews_;  // FLTK's views of those pixels
};

struct FltkWindow : Window {
  GlWindow* gl = nullptr;
  FrameCounter frames;  // presented frames, for a watcher that asked for them
};

// The atoms FLTK interns one round trip at a time as it opens the display and maps a window.
// Asked for here in one batch, they are in Xlib's atom cache before FLTK looks them up.
constexpr const char* kFltkAtoms[] = {"WM_DELETE_WINDOW",
                                      "WM_PROTOCOLS",
                                      "_MOTIF_WM_HINTS",
                                      "TARGETS",
                                      "CLIPBOARD",
                                      "TIMESTAMP",
                                      "PRIMARY_TIMESTAMP",
                                      "CLIPBOARD_TIMESTAMP",
                                      "XdndAware",
                                      "XdndSelection",
                                      "XdndEnter",
                                      "XdndTypeList",
                                      "XdndPosition",
                                      "XdndLeave",
                                      "XdndDrop",
                                      "XdndStatus",
                                      "XdndActionCopy",
                                      "XdndFinished",
                                      "text/uri-list",
                                      "text/plain;charset=UTF-8",
                                      "text/plain;charset=utf-8",
                                      "text/plain",
                                      "TEXT",
                                      "COMPOUND_TEXT",
                                      "UTF8_STRING",
                                      "image/bmp",
                                      "image/png",
                                      "INCR",
                                      "_NET_WM_PID",
                                      "_NET_WM_NAME",
                                      "_NET_WM_ICON_NAME",
                                      "_NET_SUPPORTING_WM_CHECK",
                                      "_NET_WM_STATE",
                                      "_NET_WM_STATE_FULLSCREEN",
                                      "_NET_WM_FULLSCREEN_MONITORS",
                                      "_NET_WORKAREA",
                                      "_NET_WM_ICON",
                                      "_NET_ACTIVE_WINDOW",
                                      "WM_LOCALE_NAME"};

namespace {

GlWindow* glOf(Window* window) {
  return static_cast<FltkWindow*>(window)->gl;
}
GlWindow* glOf(const Window* window) {
  return static_cast<const FltkWindow*>(window)->gl;
}

bool openDisplay() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  constexpr int kCount = static_cast<int>(std::size(kFltkAtoms));
  Atom atoms[kCount];
  XInternAtoms(display, const_cast<char**>(kFltkAtoms), kCount, False, atoms);
  fl_open_display(display);
  // A held key must stay down: without this, X auto-repeat sends a release before each repeat.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(display, True, &supported);
  return true;
}

void screenSize(int& width, int& height) {
  width = Fl::w();
  height = Fl::h();
}

Window* createWindow(const char* caption, int clientWidth, int clientHeight,
                     const WindowCallbacks& callbacks) {
  auto* window = new FltkWindow;
  window->gl = new GlWindow(callbacks, clientWidth, clientHeight, caption);
  window->frames = frameCounterFromEnvironment(fl_display);
  return window;
}

void setIdentity(Window* window, const char* windowClass, std::vector<IconImage> icons) {
  glOf(window)->setIdentity(windowClass, std::move(icons));
}

void setCaption(Window* window, const char* caption) {
  glOf(window)->setCaption(caption);
}

void destroyWindow(Window* window) {
  if (!window) return;
  delete glOf(window);
  delete static_cast<FltkWindow*>(window);
}

int choosePixelFormat(Window*, const PixelFormatDescriptor& pfd) {
  std::vector<int> attributes = glxAttributes(pfd);
  XVisualInfo* visual = glXChooseVisual(fl_display, fl_screen, attributes.data());
  if (!visual) return 0;
  const int id = static_cast<int>(visual->visualid);
  XFree(visual);
  return id;
}

bool setPixelFormat(Window* window, int format, const PixelFormatDescriptor& pfd) {
  if (format <= 0) return false;
  return glOf(window)->setGlxAttributes(glxAttributes(pfd));
}

RenderContext showWithContext(Window* window, std::string& failure) {
  GlWindow* gl = glOf(window);
  gl->show();
  gl->make_current();
  if (!glXGetCurrentContext()) {
    failure = "cannot create an OpenGL context on the window";
    return nullptr;
  }
  return gl->context();
}

bool makeCurrent(Window* window, RenderContext context) {
  if (!context || !window) return glXMakeCurrent(fl_display, None, nullptr) == True;
  glOf(window)->make_current();
  return glXGetCurrentContext() == static_cast<GLXContext>(context);
}

void deleteContext(Window* window, RenderContext context) {
  if (window && context == glOf(window)->context()) glOf(window)->context(nullptr, 1);
}

void finishShowing(Window* window) {
  GlWindow* gl = glOf(window);
  gl->show();
  // Wait for the window to be mapped, so that its size is the real one.
  const double deadline = kShowTimeoutSeconds;
  double waited = 0.0;
  while (!gl->visible() && waited < deadline) {
    Fl::wait(0.01);
    waited += 0.01;
  }
  gl->redraw();
  Fl::check();
  gl->markStarted();
  gl->make_current();
  gl->take_focus();
  gl->deliverResize();
}

void swapBuffers(Window* window) {
  auto* w = static_cast<FltkWindow*>(window);
  w->gl->swap_buffers();
  publishPresentedFrame(w->frames, fl_display, fl_xid(w->gl));
}

void dispatchEvents(Window* window) {
  Fl::check();
  // While the keyboard is elsewhere, a key let go there is let go here too.
  if (window && Fl::focus() != glOf(window)) glOf(window)->releaseKeysNoLongerHeld();
}

void clientSize(const Window* window, int& width, int& height) {
  width = glOf(window)->w();
  height = glOf(window)->h();
}

bool isMinimized(const Window* window) {
  return glOf(window)->shown() && !glOf(window)->visible();
}

// FLTK 1.3's pop-up steps back from "no item highlighted" (the pointer has left the menu) by
// reading before its own table and crashes, on BackSpace and Shift+Tab; Up steps back safely.
// While a pop-up is open those two keys are dropped.
int dropMenuBackKeys(int event, Fl_Window* window) {
  if (event == FL_KEYBOARD) {
    const int key = Fl::event_key();
    if (key == FL_BackSpace || (key == FL_Tab && (Fl::event_state() & FL_SHIFT))) return 1;
  }
  return Fl::handle_(event, window);
}

void popupMenu(Window* window, const Menu* menu, int x, int y) {
  // FLTK's toggle items show the check marks; the items themselves keep them.
  std::vector<Fl_Menu_Item> shown(menu->items.size() + 1);
  for (size_t i = 0; i < menu->items.size(); ++i) {
    const MenuItem& item = *menu->items[i];
    shown[i] = Fl_Menu_Item{};
    shown[i].text = item.caption.c_str();
    shown[i].flags = FL_MENU_TOGGLE | (item.checked ? FL_MENU_VALUE : 0);
    shown[i].user_data_ = menu->items[i].get();
  }
  shown.back() = Fl_Menu_Item{};
  Fl_Group::current(nullptr);
  Fl::event_dispatch(dropMenuBackKeys);
  const Fl_Menu_Item* picked = shown[0].popup(x, y);
  Fl::event_dispatch(nullptr);
  GlWindow* gl = glOf(window);
  gl->make_current();
  gl->releaseKeysNoLongerHeld();
  if (picked) chooseMenuItem(static_cast<const MenuItem*>(picked->user_data()));
}

}  // namespace

const Backend& fltkBackend() {
  static const Backend backend = {
      .openDisplay = openDisplay,
      .screenSize = screenSize,
      .createWindow = createWindow,
      .destroyWindow = destroyWindow,
      .setCaption = setCaption,
      .setIdentity = setIdentity,
      .choosePixelFormat = choosePixelFormat,
      .setPixelFormat = setPixelFormat,
      .showWithContext = showWithContext,
      .makeCurrent = makeCurrent,
      .deleteContext = deleteContext,
      .finishShowing = finishShowing,
      .swapBuffers = swapBuffers,
      .dispatchEvents = dispatchEvents,
      .clientSize = clientSize,
      .isMinimized = isMinimized,
      .popupMenu = popupMenu,
      .initBitmapFont = initBitmapFont,
      .endRun = endProcess,
  };
  return backend;
}

void endProcess(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace platform
