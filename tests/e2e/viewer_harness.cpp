#include "tests/e2e/viewer_harness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/frame_counter.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kViewerCaption = "Kessu Ejemplo 3 (Texture Coord Array)";
// Frames from reading the count to a frame whose event dispatch began after it: the frame in
// progress may have dispatched before the input came, and the next one is the first that
// surely did not; one more for the server's lag in passing the input on.
constexpr int kFramesToSeeInput = 3;
constexpr double kFramePoll = 0.001;
constexpr double kServerExitSeconds = 2.0;

double now() {
  return steadySeconds();
}

::Window findByCaption(Display* x, ::Window parent, const char* caption) {
  ::Window root, up, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(x, parent, &root, &up, &children, &count)) return 0;
  ::Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(x, children[i], &name) && name) {
      const std::string text = name;
      if (text == caption || text.rfind(std::string(caption) + " - ", 0) == 0) found = children[i];
      XFree(name);
    }
    if (!found) found = findByCaption(x, children[i], caption);
  }
  if (children) XFree(children);
  return found;
}

int shiftOf(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

// Set while listing windows: a pop-up may close between the list and a question about it.
bool windowsMayVanish = false;

// Xlib's own handler ends the process, which would leave the viewer and its Xvfb behind.
int reportXError(Display* x, XErrorEvent* e) {
  if (windowsMayVanish && e->error_code == BadWindow) return 0;
  char text[256] = {};
  XGetErrorText(x, e->error_code, text, sizeof text);
  ADD_FAILURE() << "X error: " << text << " (request " << int(e->request_code) << ")";
  return 0;
}

}  // namespace

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void sleepSeconds(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

PrivateDisplay::PrivateDisplay(int width, int height, bool glx) {
  int fds[2];
  if (pipe(fds) != 0) return;
  server_ = fork();
  if (server_ == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", glx ? "+extension" : "-extension", "GLX", "-noreset",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  pollfd p = {fds[0], POLLIN, 0};
  const double deadline = now() + 20.0;
  while (now() < deadline) {
    if (poll(&p, 1, 100) > 0) {
      char c;
      const ssize_t n = read(fds[0], &c, 1);
      if (n <= 0 || c == '\n') break;
      number += c;
    }
  }
  close(fds[0]);
  if (number.empty()) {
    ADD_FAILURE() << "Xvfb did not start";
    return;
  }
  name_ = ":" + number;
  x_ = XOpenDisplay(name_.c_str());
  if (!x_) ADD_FAILURE() << "cannot connect to Xvfb at " << name_;
  XSetErrorHandler(reportXError);
}

PrivateDisplay::~PrivateDisplay() {
  if (x_) XCloseDisplay(x_);
  if (server_ <= 0) return;
  kill(server_, SIGTERM);
  // A SIGTERM that lands just before the server goes to sleep in epoll_wait is seen only when
  // it wakes, up to ten minutes later: give it a moment, then end it for sure.
  const double deadline = now() + kServerExitSeconds;
  while (waitpid(server_, nullptr, WNOHANG) == 0) {
    if (now() >= deadline) {
      kill(server_, SIGKILL);
      waitpid(server_, nullptr, 0);
      return;
    }
    sleepSeconds(0.01);
  }
}

void copyDefaultScene(const std::string& folder) {
  for (const char* name : {"Vertices.sng", "Normals.sng", "Colors.sng", "TexCoords.sng",
                           "TextureId.sng", "wall.tga", "ground.tga", "roof.tga"}) {
    std::error_code err;
    fs::copy_file(fs::path(DEFAULT_SCENE_DIR) / name, fs::path(folder) / name,
                  fs::copy_options::overwrite_existing, err);
    if (err) ADD_FAILURE() << "cannot copy " << name << ": " << err.message();
  }
}

ViewerProcess::ViewerProcess(PrivateDisplay& display, const std::string& programFolder)
    : ViewerProcess(display, programFolder, ViewerLaunch{}) {}

ViewerProcess::ViewerProcess(PrivateDisplay& display, const std::string& programFolder,
                             const ViewerLaunch& launch)
    : display_(display), folder_(programFolder) {
  const fs::path binary = fs::path(programFolder) / "texcoord-viewer";
  std::error_code err;
  // Copied beside and renamed into place: a viewer that ran from the folder before may keep its
  // binary busy for a moment after it was reaped (while another process still holds its memory),
  // and a binary in use cannot be opened for writing, but it can be replaced.
  const fs::path copy = binary.string() + ".copy";
  fs::copy_file(VIEWER_BINARY, copy, fs::copy_options::overwrite_existing, err);
  if (!err) fs::rename(copy, binary, err);
  if (err) {
    ADD_FAILURE() << "cannot copy the viewer: " << err.message();
    return;
  }
  // The importer module the viewer loads from its folder when it opens a model file, and the
  // helper program it imports in.
  for (const fs::path& beside : {fs::path(IMPORT_MODULE), fs::path(IMPORT_HELPER)})
    fs::create_symlink(beside, fs::path(programFolder) / beside.filename(), err);
  start(binary.string(), launch);
}

ViewerProcess::ViewerProcess(PrivateDisplay& display, const std::string& stderrFolder,
                             const std::string& executable, const ViewerLaunch& launch)
    : display_(display), folder_(stderrFolder) {
  start(executable, launch);
}

namespace {

// Where Mesa keeps compiled shaders for this user when nothing redirects it.
std::string mesaShaderCache() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && cache[0] == '/') return (fs::path(cache) / "mesa_shader_cache").string();
  const char* home = std::getenv("HOME");
  return (fs::path(home ? home : "/tmp") / ".cache" / "mesa_shader_cache").string();
}

}  // namespace

void ViewerProcess::start(const std::string& executable, const ViewerLaunch& launch) {
  const std::string errPath = (fs::path(folder_) / "viewer.stderr").string();
  const char* counting = std::getenv(platform::kFrameCounterVariable);
  countsFrames_ = !counting || std::strcmp(counting, "1") == 0;
  startedAt_ = now();
  pid_ = fork();
  if (pid_ == 0) {
    setenv("DISPLAY", display_.name().c_str(), 1);
    // A test may switch the count off; otherwise every viewer under test publishes it.
    setenv(platform::kFrameCounterVariable, "1", 0);
    const int out = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 2);
    // Each viewer keeps its compressed textures in its own folder unless a test shares one;
    // Mesa's compiled shaders stay where they were, or every start would compile them again.
    setenv("MESA_SHADER_CACHE_DIR", mesaShaderCache().c_str(), 0);
    setenv("XDG_CACHE_HOME", (fs::path(folder_) / "cache").c_str(), 1);
    for (const auto& [name, value] : launch.env) setenv(name.c_str(), value.c_str(), 1);
    if (launch.unprivileged && geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
      _exit(126);
    std::vector<char*> argv = {const_cast<char*>(executable.c_str())};
    for (const std::string& arg : launch.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(executable.c_str(), argv.data());
    _exit(127);
  }
}

ViewerProcess::~ViewerProcess() {
  if (pid_ > 0 && running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool ViewerProcess::waitForWindow(double seconds, double poll) {
  Display* x = display_.x();
  const double deadline = now() + seconds;
  while (now() < deadline && running()) {
    window_ = findByCaption(x, DefaultRootWindow(x), kViewerCaption);
    if (window_) {
      XWindowAttributes a;
      if (XGetWindowAttributes(x, window_, &a) && a.map_state == IsViewable) {
        // Keyboard focus follows the pointer on a bare server: put it over the window.
        movePointer(a.width / 2, a.height / 2);
        XSetInputFocus(x, window_, RevertToPointerRoot, CurrentTime);
        XSync(x, False);
        return true;
      }
    }
    sleepSeconds(poll);
  }
  return false;
}

std::string ViewerProcess::caption() const {
  char* name = nullptr;
  std::string text;
  if (XFetchName(display_.x(), window_, &name) && name) {
    text = name;
    XFree(name);
  }
  return text;
}

void ViewerProcess::clientSize(int& width, int& height) const {
  XWindowAttributes a{};
  XGetWindowAttributes(display_.x(), window_, &a);
  width = a.width;
  height = a.height;
}

void ViewerProcess::pressKey(KeySym key) {
  Display* x = display_.x();
  XTestFakeKeyEvent(x, XKeysymToKeycode(x, key), True, CurrentTime);
  XSync(x, False);
}

void ViewerProcess::releaseKey(KeySym key) {
  Display* x = display_.x();
  XTestFakeKeyEvent(x, XKeysymToKeycode(x, key), False, CurrentTime);
  XSync(x, False);
}

void ViewerProcess::tapKey(KeySym key) {
  pressKey(key);
  sleepSeconds(0.05);
  releaseKey(key);
}

void ViewerProcess::movePointer(int cx, int cy) {
  Display* x = display_.x();
  int rx = 0, ry = 0;
  ::Window child;
  XTranslateCoordinates(x, window_, DefaultRootWindow(x), cx, cy, &rx, &ry, &child);
  XTestFakeMotionEvent(x, DefaultScreen(x), rx, ry, CurrentTime);
  XSync(x, False);
}

void ViewerProcess::pressButton(int button) {
  Display* x = display_.x();
  XTestFakeButtonEvent(x, button, True, CurrentTime);
  XSync(x, False);
}

void ViewerProcess::releaseButton(int button) {
  Display* x = display_.x();
  XTestFakeButtonEvent(x, button, False, CurrentTime);
  XSync(x, False);
}

void ViewerProcess::click(int button, int cx, int cy) {
  movePointer(cx, cy);
  sleepSeconds(0.05);
  pressButton(button);
  sleepSeconds(0.05);
  releaseButton(button);
}

void ViewerProcess::drag(int button, int fromX, int fromY, int toX, int toY, int steps) {
  movePointer(fromX, fromY);
  sleepSeconds(0.05);
  pressButton(button);
  for (int i = 1; i <= steps; ++i) {
    sleepSeconds(0.02);
    movePointer(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
  }
  sleepSeconds(0.05);
  releaseButton(button);
}

void ViewerProcess::turnWheel(int notches, int cx, int cy) {
  movePointer(cx, cy);
  // X reports the wheel as buttons 4 (away from the user) and 5 (towards).
  const int button = notches > 0 ? 4 : 5;
  for (int i = 0; i < std::abs(notches); ++i) {
    pressButton(button);
    releaseButton(button);
    sleepSeconds(0.02);
  }
}

void ViewerProcess::closeBox() {
  Display* x = display_.x();
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window_;
  e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, window_, False, NoEventMask, &e);
  XSync(x, False);
}

namespace {

// What a file manager offers for a drag of files, in its order: its own list first, the URIs
// as text/uri-list, the same list as text in the usual text types, and another desktop's list.
// More than three, so the target has to read them from XdndTypeList.
constexpr const char* kOfferedTypes[] = {
    "x-special/gnome-copied-files", "text/uri-list", "UTF8_STRING",
    "text/plain;charset=utf-8",     "text/plain",    "STRING",
    "application/x-kde4-urilist"};
constexpr int kOfferedCount = static_cast<int>(std::size(kOfferedTypes));

// The XDND atoms a drag source needs.
struct DndAtoms {
  explicit DndAtoms(Display* x)
      : aware(XInternAtom(x, "XdndAware", False)),
        enter(XInternAtom(x, "XdndEnter", False)),
        position(XInternAtom(x, "XdndPosition", False)),
        status(XInternAtom(x, "XdndStatus", False)),
        drop(XInternAtom(x, "XdndDrop", False)),
        finished(XInternAtom(x, "XdndFinished", False)),
        selection(XInternAtom(x, "XdndSelection", False)),
        typeList(XInternAtom(x, "XdndTypeList", False)),
        copy(XInternAtom(x, "XdndActionCopy", False)),
        targets(XInternAtom(x, "TARGETS", False)) {
    XInternAtoms(x, const_cast<char**>(kOfferedTypes), kOfferedCount, False, offered);
  }
  Atom aware, enter, position, status, drop, finished, selection, typeList, copy, targets;
  Atom offered[kOfferedCount];
};

constexpr long kDndVersion = 5;
// Pointer steps of a drag from the source into the middle of the viewer.
constexpr int kDragSteps = 8;
constexpr int kSourceSide = 64;

// The XDND version the target speaks, at most ours; 0 when it takes no drops.
long dndVersionOf(Display* x, ::Window target, const DndAtoms& atoms) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long version = 0;
  if (XGetWindowProperty(x, target, atoms.aware, 0, 1, False, XA_ATOM, &type, &format, &count,
                         &after, &data) == Success &&
      data && count == 1)
    version = std::min(kDndVersion, static_cast<long>(*reinterpret_cast<Atom*>(data)));
  if (data) XFree(data);
  return version;
}

void sendDnd(Display* x, ::Window target, Atom message, const long (&data)[5]) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = target;
  e.xclient.message_type = message;
  e.xclient.format = 32;
  for (int i = 0; i < 5; ++i) e.xclient.data.l[i] = data[i];
  XSendEvent(x, target, False, NoEventMask, &e);
  XFlush(x);
}

// The dragged list in the form `target` asks for: the URIs one a line for the lists and the
// text types, "copy" and the URIs for GNOME's own; nothing for a type not offered.
bool draggedAs(Atom target, const DndAtoms& atoms, const std::string& uriList, std::string& bytes) {
  const Atom* end = atoms.offered + kOfferedCount;
  if (std::find(atoms.offered, end, target) == end) return false;
  bytes = uriList;
  if (target == atoms.offered[0]) {
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());
    bytes = "copy\n" + bytes;
  }
  return true;
}

// Hands the dragged list (or the list of its types) to the window that asked for it; true when
// the list itself was handed over.
bool answerSelectionRequest(Display* x, const XSelectionRequestEvent& r, const DndAtoms& atoms,
                            const std::string& uriList) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = r.display;
  reply.requestor = r.requestor;
  reply.selection = r.selection;
  reply.target = r.target;
  reply.time = r.time;
  reply.property = r.property ? r.property : r.target;
  std::string bytes;
  const bool handed = draggedAs(r.target, atoms, uriList, bytes);
  if (handed) {
    XChangeProperty(x, r.requestor, reply.property, r.target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes.data()),
                    static_cast<int>(bytes.size()));
  } else if (r.target == atoms.targets) {
    std::vector<Atom> all(atoms.offered, atoms.offered + kOfferedCount);
    all.push_back(atoms.targets);
    XChangeProperty(x, r.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(all.data()),
                    static_cast<int>(all.size()));
  } else {
    reply.property = 0;
  }
  XSendEvent(x, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  XFlush(x);
  return handed;
}

// A square of the screen, at one of its corners, that the rectangle (left, top, width, height)
// does not cover: where the drag's source window goes.
void cornerOutside(Display* x, int left, int top, int width, int height, int& cx, int& cy) {
  const int screenWidth = DisplayWidth(x, DefaultScreen(x));
  const int screenHeight = DisplayHeight(x, DefaultScreen(x));
  for (const int candidateY : {screenHeight - kSourceSide, 0})
    for (const int candidateX : {screenWidth - kSourceSide, 0}) {
      cx = candidateX;
      cy = candidateY;
      const bool apart = cx >= left + width || cx + kSourceSide <= left || cy >= top + height ||
                         cy + kSourceSide <= top;
      if (apart) return;
    }
}

// The file manager's side of a drag: its window with the offered types, holding the pointer.
struct DragSource {
  DragSource(Display* display, const DndAtoms& atoms, int left, int top) : x(display) {
    XSetWindowAttributes a{};
    a.event_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    window = XCreateWindow(x, DefaultRootWindow(x), left, top, kSourceSide, kSourceSide, 0,
                           CopyFromParent, InputOutput, CopyFromParent, CWEventMask, &a);
    XChangeProperty(x, window, atoms.typeList, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.offered), kOfferedCount);
    XMapWindow(x, window);
    XSetSelectionOwner(x, atoms.selection, window, CurrentTime);
    XSync(x, False);
  }
  ~DragSource() {
    XUngrabPointer(x, CurrentTime);
    XDestroyWindow(x, window);
    XSync(x, False);
  }
  // The button goes down on the source and the drag takes the pointer, as a toolkit's does:
  // until the drop, the window under the pointer sees no motion and no crossing.
  void pickUp() {
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XSync(x, False);
    XGrabPointer(x, window, False, ButtonMotionMask | ButtonReleaseMask, GrabModeAsync,
                 GrabModeAsync, 0, 0, CurrentTime);
    XSync(x, False);
  }
  void letGo() {
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XSync(x, False);
  }
  Display* x;
  ::Window window = 0;
};

// Waits for the next XdndStatus or XdndFinished sent to `source`, answering data requests on
// the way; 0 when none comes in time.
Atom nextDndReply(Display* x, ::Window source, const DndAtoms& atoms, const std::string& uriList,
                  double deadline, bool& handed, XClientMessageEvent& reply) {
  while (now() < deadline) {
    if (!XPending(x)) {
      sleepSeconds(0.005);
      continue;
    }
    XEvent e;
    XNextEvent(x, &e);
    if (e.type == SelectionRequest &&
        answerSelectionRequest(x, e.xselectionrequest, atoms, uriList))
      handed = true;
    if (e.type != ClientMessage || e.xclient.window != source) continue;
    if (e.xclient.message_type == atoms.status || e.xclient.message_type == atoms.finished) {
      reply = e.xclient;
      return e.xclient.message_type;
    }
  }
  return 0;
}

}  // namespace

bool ViewerProcess::dropUriList(const std::string& uriList, double seconds) {
  Display* x = display_.x();
  const DndAtoms atoms(x);
  const long version = dndVersionOf(x, window_, atoms);
  if (version == 0) return false;
  int left = 0, top = 0, width = 0, height = 0;
  rootPosition(left, top);
  clientSize(width, height);
  int sourceX = 0, sourceY = 0;
  cornerOutside(x, left, top, width, height, sourceX, sourceY);
  DragSource source(x, atoms, sourceX, sourceY);

  // The pointer leaves the viewer for the file manager's window, and the viewer sees it go.
  const int fromX = sourceX + kSourceSide / 2, fromY = sourceY + kSourceSide / 2;
  XTestFakeMotionEvent(x, DefaultScreen(x), fromX, fromY, CurrentTime);
  if (!waitForFrameAfterInput(seconds)) return false;
  source.pickUp();

  const double deadline = now() + seconds;
  const long from = static_cast<long>(source.window);
  const long moreThanThree = 1;
  sendDnd(x, window_, atoms.enter,
          {from, (version << 24) | moreThanThree, static_cast<long>(atoms.offered[0]),
           static_cast<long>(atoms.offered[1]), static_cast<long>(atoms.offered[2])});
  const int toX = left + width / 2, toY = top + height / 2;
  bool handed = false, accepted = true;
  XClientMessageEvent reply{};
  for (int step = 1; step <= kDragSteps && accepted; ++step) {
    const int px = fromX + (toX - fromX) * step / kDragSteps;
    const int py = fromY + (toY - fromY) * step / kDragSteps;
    XTestFakeMotionEvent(x, DefaultScreen(x), px, py, CurrentTime);
    if (px < left || px >= left + width || py < top || py >= top + height) continue;
    // One position at a time: the next goes once the viewer has answered the last.
    sendDnd(
        x, window_, atoms.position,
        {from, 0, (static_cast<long>(px) << 16) | py, CurrentTime, static_cast<long>(atoms.copy)});
    accepted =
        nextDndReply(x, source.window, atoms, uriList, deadline, handed, reply) == atoms.status &&
        (reply.data.l[1] & 1) && static_cast<Atom>(reply.data.l[4]) == atoms.copy;
  }
  if (!accepted) return false;
  source.letGo();
  sendDnd(x, window_, atoms.drop, {from, 0, CurrentTime, 0, 0});
  const bool finished =
      nextDndReply(x, source.window, atoms, uriList, deadline, handed, reply) == atoms.finished;
  return finished && handed;
}

void ViewerProcess::rootPosition(int& x, int& y) const {
  Display* d = display_.x();
  ::Window child;
  XTranslateCoordinates(d, window_, DefaultRootWindow(d), 0, 0, &x, &y, &child);
}

void ViewerProcess::resizeWindow(int width, int height) {
  XResizeWindow(display_.x(), window_, width, height);
  XSync(display_.x(), False);
}

void ViewerProcess::minimize() {
  XUnmapWindow(display_.x(), window_);
  XSync(display_.x(), False);
}

void ViewerProcess::restore() {
  XMapWindow(display_.x(), window_);
  XSync(display_.x(), False);
}

bool ViewerProcess::findPopup(Popup& popup) const {
  Display* d = display_.x();
  ::Window root, up, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &up, &children, &count)) return false;
  bool found = false;
  windowsMayVanish = true;
  // Children come bottom to top: the last match is the one on top.
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a{};
    if (children[i] == window_ || !XGetWindowAttributes(d, children[i], &a)) continue;
    if (a.map_state != IsViewable || !a.override_redirect) continue;
    popup = {children[i], a.x, a.y, a.width, a.height};
    found = true;
  }
  XSync(d, False);
  windowsMayVanish = false;
  if (children) XFree(children);
  return found;
}

bool ViewerProcess::waitForPopup(double seconds, Popup* popup) const {
  const double deadline = now() + seconds;
  Popup found;
  do {
    if (findPopup(found)) {
      if (popup) *popup = found;
      return true;
    }
    sleepSeconds(0.02);
  } while (now() < deadline);
  return false;
}

bool ViewerProcess::noPopupFor(double seconds) const {
  const double deadline = now() + seconds;
  Popup found;
  do {
    if (findPopup(found)) return false;
    sleepSeconds(0.02);
  } while (now() < deadline);
  return true;
}

bool ViewerProcess::waitForPopupClosed(double seconds) {
  const double deadline = now() + seconds;
  Popup found;
  while (findPopup(found)) {
    if (now() >= deadline || !running()) return false;
    sleepSeconds(0.02);
  }
  return waitForFrames(1, deadline - now());
}

namespace {

RgbImage readImage(Display* d, ::Window from, int left, int top, int w, int h) {
  RgbImage image;
  if (w <= 0 || h <= 0) return image;
  XImage* xi = XGetImage(d, from, left, top, w, h, AllPlanes, ZPixmap);
  if (!xi) return image;
  image.width = w;
  image.height = h;
  image.rgb.resize(static_cast<size_t>(w) * h * 3);
  const int rs = shiftOf(xi->red_mask), gs = shiftOf(xi->green_mask), bs = shiftOf(xi->blue_mask);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned long p = XGetPixel(xi, x, y);
      uint8_t* out = &image.rgb[(static_cast<size_t>(y) * w + x) * 3];
      out[0] = static_cast<uint8_t>((p & xi->red_mask) >> rs);
      out[1] = static_cast<uint8_t>((p & xi->green_mask) >> gs);
      out[2] = static_cast<uint8_t>((p & xi->blue_mask) >> bs);
    }
  XDestroyImage(xi);
  return image;
}

}  // namespace

RgbImage ViewerProcess::grab() const {
  int w = 0, h = 0;
  clientSize(w, h);
  return readImage(display_.x(), window_, 0, 0, w, h);
}

RgbImage ViewerProcess::grabScreen(int x, int y, int width, int height) const {
  Display* d = display_.x();
  // X refuses a grab that leaves the screen, and a pop-up may hang over its edge.
  const int left = std::max(x, 0), top = std::max(y, 0);
  const int right = std::min(x + width, DisplayWidth(d, DefaultScreen(d)));
  const int bottom = std::min(y + height, DisplayHeight(d, DefaultScreen(d)));
  return readImage(d, DefaultRootWindow(d), left, top, right - left, bottom - top);
}

long ViewerProcess::framesPresented() const {
  Display* d = display_.x();
  const Atom property = XInternAtom(d, platform::kFrameCounterProperty, False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  long frames = 0;
  if (window_ &&
      XGetWindowProperty(d, window_, property, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                         &after, &data) == Success &&
      data && type == XA_CARDINAL && format == 32 && items == 1)
    frames = *reinterpret_cast<const long*>(data);
  if (data) XFree(data);
  return frames;
}

bool ViewerProcess::waitForFrames(int frames, double seconds) {
  if (!countsFrames_) return false;
  const double deadline = now() + seconds;
  const long target = framesPresented() + frames;
  while (framesPresented() < target) {
    if (now() >= deadline || !running()) return false;
    sleepSeconds(kFramePoll);
  }
  return true;
}

bool ViewerProcess::waitForFrameAfterInput(double seconds) {
  XSync(display_.x(), False);
  return waitForFrames(kFramesToSeeInput, seconds);
}

bool ViewerProcess::waitForSteadyImage(double seconds, RgbImage& image, int width, int height) {
  const double deadline = now() + seconds;
  if (!waitForFrameAfterInput(seconds)) return false;
  RgbImage previous = grab();
  while (waitForFrames(1, deadline - now())) {
    image = grab();
    const bool sized =
        (width == 0 || image.width == width) && (height == 0 || image.height == height);
    if (sized && image.width > 0 && image.width == previous.width &&
        image.height == previous.height && image.rgb == previous.rgb)
      return true;
    previous = image;
  }
  return false;
}

bool ViewerProcess::waitForPixelsOtherThan(RgbImage::Pixel colour, int pixels, double seconds,
                                           RgbImage* last) {
  const double deadline = now() + seconds;
  if (countsFrames_ && framesPresented() == 0 && !waitForFrames(1, seconds)) return false;
  RgbImage image;
  do {
    image = grab();
    if (image.width > 0 && image.countDifferent(colour) >= pixels) break;
    sleepSeconds(0.05);
  } while (now() < deadline);
  const bool found = image.width > 0 && image.countDifferent(colour) >= pixels;
  if (last) *last = std::move(image);
  return found;
}

bool ViewerProcess::running() {
  if (pid_ <= 0 || exited_) return false;
  int raw = 0;
  const pid_t r = waitpid(pid_, &raw, WNOHANG);
  if (r == pid_) {
    exited_ = true;
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return false;
  }
  return r == 0;
}

bool ViewerProcess::waitForExit(double seconds, int& status) {
  const double deadline = now() + seconds;
  while (running() && now() < deadline) sleepSeconds(0.02);
  if (!exited_) return false;
  status = status_;
  return true;
}

std::string ViewerProcess::stderrText() const {
  std::ifstream in(fs::path(folder_) / "viewer.stderr");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool startOnDefaultScene(PrivateDisplay& display, const std::string& folder,
                         std::unique_ptr<ViewerProcess>& viewer, std::string& why) {
  constexpr double kStartSeconds = 10.0;
  constexpr int kScenePixels = 1000;
  copyDefaultScene(folder);
  viewer = std::make_unique<ViewerProcess>(display, folder);
  if (!viewer->waitForWindow(kStartSeconds)) {
    why = "no window: " + viewer->stderrText();
    return false;
  }
  // An undrawn window is black; a drawn one shows sky and village.
  if (!viewer->waitForPixelsOtherThan({0, 0, 0}, 1, kStartSeconds) ||
      !viewer->waitForPixelsOtherThan(kClearColour, kScenePixels, kStartSeconds)) {
    why = "the village never appeared";
    return false;
  }
  return true;
}
