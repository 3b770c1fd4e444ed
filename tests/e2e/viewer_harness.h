// Drives the real viewer: a private Xvfb, the binary in a program folder of the test's own,
// XTest for keys and clicks, XGetImage for pixels.
#pragma once

// gtest first: X11 defines macros (None, Bool) that clash with its names.
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xlib.h>
// clang-format on
#include <sys/types.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/image_file.h"
#include "tests/support/temp_dir.h"

// An Xvfb of its own for one test, so tests never share keyboard focus or screen.
class PrivateDisplay {
 public:
  // `glx` false starts a server without GLX, where no GL pixel format can be had.
  explicit PrivateDisplay(int width = 1024, int height = 768, bool glx = true);
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  bool ok() const { return x_ != nullptr; }
  const std::string& name() const { return name_; }
  Display* x() const { return x_; }

 private:
  pid_t server_ = -1;
  std::string name_;
  Display* x_ = nullptr;
};

// The default scene's files, copied into `folder`.
void copyDefaultScene(const std::string& folder);

// How to start the viewer beyond the defaults.
struct ViewerLaunch {
  std::vector<std::string> args;                         // after the program name
  std::vector<std::pair<std::string, std::string>> env;  // set in its environment
  // Run as the user nobody when the tests run as root, who may write anywhere.
  bool unprivileged = false;
};

// The user id `unprivileged` runs the viewer as.
inline constexpr uid_t kNobody = 65534;

class ViewerProcess {
 public:
  // Bounds a wait for something the viewer must do: reached only when it hangs.
  static constexpr double kLastResortSeconds = 60.0;

  // Copies the viewer binary into `programFolder` and starts it there on `display`.
  // Its stderr goes to programFolder/viewer.stderr.
  ViewerProcess(PrivateDisplay& display, const std::string& programFolder);
  ViewerProcess(PrivateDisplay& display, const std::string& programFolder,
                const ViewerLaunch& launch);
  // Starts `executable` where it is (an installed viewer, or a link to one); its stderr goes
  // to stderrFolder/viewer.stderr.
  ViewerProcess(PrivateDisplay& display, const std::string& stderrFolder,
                const std::string& executable, const ViewerLaunch& launch = {});
  ~ViewerProcess();
  ViewerProcess(const ViewerProcess&) = delete;
  ViewerProcess& operator=(const ViewerProcess&) = delete;

  // Waits for the top-level window with the viewer's caption (alone, or followed by " - " and
  // the scene's name) to be mapped, looking again
  // every `poll` seconds.
  bool waitForWindow(double seconds = 10.0, double poll = 0.05);
  ::Window window() const { return window_; }
  std::string caption() const;
  void clientSize(int& width, int& height) const;

  // Keys by X keysym; clicks at client coordinates (button 1 left, 2 middle, 3 right).
  void pressKey(KeySym key);
  void releaseKey(KeySym key);
  void tapKey(KeySym key);
  void click(int button, int x, int y);
  void pressButton(int button);
  void releaseButton(int button);
  // Presses `button` at one client point, moves to the other in `steps` motions, releases.
  void drag(int button, int fromX, int fromY, int toX, int toY, int steps = 10);
  // Wheel notches with the pointer at client point (x, y): positive away from the user.
  void turnWheel(int notches, int x, int y);
  void movePointer(int x, int y);
  // What a window manager sends when the close box is clicked.
  void closeBox();
  // Drags `uriList` from a window of the test's own and drops it on the middle of the client
  // area as a file manager does: the pointer leaves the viewer for the source window first and
  // comes in during the drag, which holds the pointer; the list is offered in several types
  // (XdndTypeList) and handed over in whichever the viewer asks for. True once the viewer
  // accepted the drag, asked for the list and said it has finished with the drop.
  bool dropUriList(const std::string& uriList, double seconds = 10.0);

  // Where the client area's top-left corner is on the screen.
  void rootPosition(int& x, int& y) const;
  // Resizes the client area, as dragging the frame would.
  void resizeWindow(int width, int height);
  // There is no window manager on the private server: unmapping the window is what
  // minimizing it shows the program, and mapping it again is restoring it.
  void minimize();
  void restore();

  // A pop-up of the viewer's: a mapped top-level window that the window manager would not
  // manage (override-redirect), in screen coordinates.
  struct Popup {
    ::Window id = 0;
    int x = 0, y = 0, width = 0, height = 0;
  };
  bool findPopup(Popup& popup) const;
  bool waitForPopup(double seconds, Popup* popup = nullptr) const;
  // True once no pop-up has been mapped for the whole of `seconds`.
  bool noPopupFor(double seconds) const;
  // Waits until no pop-up is mapped and the frame loop has presented a frame after that.
  bool waitForPopupClosed(double seconds = kLastResortSeconds);

  // The window's client area as it is on screen now.
  RgbImage grab() const;
  // A rectangle of the screen, pop-ups included; what lies off the screen is cut away.
  RgbImage grabScreen(int x, int y, int width, int height) const;
  // Frames the viewer has presented since it started, as it publishes them on its window;
  // 0 before the first.
  long framesPresented() const;
  // Waits until `frames` more frames than now have been presented; false when the viewer
  // ends or the time runs out first, and at once when the test switched the count off.
  bool waitForFrames(int frames, double seconds = kLastResortSeconds);
  // Waits until a frame drawn after the viewer took in every input sent so far (keys, clicks,
  // resizes) has been presented.
  bool waitForFrameAfterInput(double seconds = kLastResortSeconds);
  // Sends `input` (a lambda that presses, clicks or resizes), then waits as above.
  template <class Input>
  bool waitForFrameAfter(Input input, double seconds = kLastResortSeconds) {
    input();
    return waitForFrameAfterInput(seconds);
  }
  // Waits for a frame drawn after the input sent so far, then grabs until two grabs with a
  // presented frame between them are the same and, when given, of the given size; the last
  // grab goes to `image`.
  bool waitForSteadyImage(double seconds, RgbImage& image, int width = 0, int height = 0);
  // Grabs until at least `pixels` differ from `colour`, or the time runs out. Only grabs made
  // after the first presented frame count: an undrawn window is black, not the clear colour.
  bool waitForPixelsOtherThan(RgbImage::Pixel colour, int pixels, double seconds,
                              RgbImage* last = nullptr);

  // Steady-clock seconds at the moment just before the viewer was forked and exec'd.
  double startedAt() const { return startedAt_; }

  bool running();
  // The process id, for reading its /proc entries.
  pid_t pid() const { return pid_; }
  // Waits for the process to end; false on time-out. `status` is its exit status, or
  // 128 + signal when a signal ended it.
  bool waitForExit(double seconds, int& status);

  std::string stderrText() const;

 private:
  void start(const std::string& executable, const ViewerLaunch& launch = {});

  PrivateDisplay& display_;
  std::string folder_;
  pid_t pid_ = -1;
  double startedAt_ = 0.0;
  ::Window window_ = 0;
  bool exited_ = false;
  bool countsFrames_ = true;  // false when the test switched the frame counter off
  int status_ = 0;
};

// Copies the default scene into `folder`, starts the viewer there and waits until a drawn
// frame shows the scene; false with the reason in `why`.
bool startOnDefaultScene(PrivateDisplay& display, const std::string& folder,
                         std::unique_ptr<ViewerProcess>& viewer, std::string& why);

// The clear colour (0.1, 0.2, 0.5) as 8-bit RGB.
inline constexpr RgbImage::Pixel kClearColour = {26, 51, 128};

void sleepSeconds(double seconds);

// Seconds on the steady clock, the one startedAt() reads.
double steadySeconds();
