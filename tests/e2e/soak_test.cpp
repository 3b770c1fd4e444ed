// The soak run: random key presses and releases, clicks, menu choices, resizes, minimizing
// and restoring, for SOAK_SECONDS (a few seconds by default, a minute in CI). The viewer must
// keep running, end on Escape with status 0, and its resident memory must not grow once the
// first seconds are over: those settle the allocator's and the driver's high-water marks (a
// run of random window sizes moves resident memory by a few MB before it levels off).

// gtest first: X11 defines macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/viewer_harness.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr double kStartSeconds = 10.0;
constexpr double kDefaultSoakSeconds = 4.0;
constexpr double kWarmUpSeconds = 4.0;
constexpr double kSampleSeconds = 0.5;
constexpr double kExitSeconds = 5.0;
constexpr unsigned kDefaultSeed = 20261222;
constexpr int kMaxWidth = 900, kMaxHeight = 700;
// Room for the allocator's and the driver's noise once settled (seen: a few MB either way
// under random window sizes); a leak of 10 kB an event, or of 150 bytes a frame, passes it
// within the minute.
constexpr long kRssSlackKb = 8192;
constexpr int kWarmUpResizes = 30;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double envSeconds(const char* name, double fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atof(v) : fallback;
}

long residentKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// X errors from events aimed at a window that is unmapped at that moment are expected here.
int ignoreXError(Display*, XErrorEvent*) {
  return 0;
}

// Keys a user may press: the movement keys, letters, digits, function and keypad keys,
// modifiers. Never Escape: that one ends the run.
const std::vector<KeySym> kKeys = {
    XK_Up,        XK_Down,   XK_Left,   XK_Right,       XK_w,           XK_a,         XK_s,
    XK_d,         XK_q,      XK_z,      XK_KP_Add,      XK_KP_Subtract, XK_KP_5,      XK_KP_Enter,
    XK_l,         XK_x,      XK_1,      XK_0,           XK_space,       XK_Return,    XK_Tab,
    XK_BackSpace, XK_F1,     XK_F10,    XK_F12,         XK_Shift_L,     XK_Control_L, XK_Alt_L,
    XK_Home,      XK_Insert, XK_Delete, XK_bracketleft, XK_comma,       XK_Caps_Lock, XK_Num_Lock};

struct Counts {
  int presses = 0, releases = 0, clicks = 0, menus = 0, resizes = 0, minimizes = 0;
  int menuChoices = 0, menusClosed = 0;  // of the menus that opened
  int total() const { return presses + releases + clicks + menus + resizes + minimizes; }
};

class Soak {
 public:
  Soak(PrivateDisplay& display, ViewerProcess& viewer, unsigned seed)
      : x_(display.x()), viewer_(viewer), random_(seed) {}

  int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }

  void focus() {
    XWindowAttributes a{};
    if (XGetWindowAttributes(x_, viewer_.window(), &a) && a.map_state == IsViewable) {
      viewer_.movePointer(a.width / 2, a.height / 2);
      XSetInputFocus(x_, viewer_.window(), RevertToPointerRoot, CurrentTime);
      XSync(x_, False);
    }
  }

  void resize(int w, int h) {
    viewer_.resizeWindow(w, h);
    width_ = w;
    height_ = h;
    ++counts.resizes;
  }

  // Right-click opens the menu at the pointer; then a choice of either item, or a click beside
  // the menu that closes it unchanged.
  void menu() {
    viewer_.click(3, pick(width_), pick(height_));
    ++counts.menus;
    ViewerProcess::Popup popup;
    if (!viewer_.waitForPopup(0.5, &popup)) return;
    int rx = 0, ry = 0;
    viewer_.rootPosition(rx, ry);
    const int choice = pick(3);
    const int x = popup.x + popup.width / 2 - rx;
    const int y = choice == 2 ? popup.y + popup.height + 30 - ry
                              : popup.y + popup.height * (1 + 2 * choice) / 4 - ry;
    viewer_.click(1, x, y);
    ++(choice == 2 ? counts.menusClosed : counts.menuChoices);
  }

  void minimizeAndRestore() {
    viewer_.minimize();
    sleepSeconds(0.05 + 0.01 * pick(20));
    viewer_.restore();
    sleepSeconds(0.05);
    focus();
    ++counts.minimizes;
  }

  void randomEvent() {
    int what = pick(100);
    // SOAK_EVENTS narrows the run to some kinds: k keys, c clicks, m menus, r resizes, i minimize.
    if (const char* only = std::getenv("SOAK_EVENTS")) {
      const std::string kinds = only;
      const char kind = what < 55 ? 'k' : what < 70 ? 'c' : what < 80 ? 'm' : what < 93 ? 'r' : 'i';
      if (kinds.find(kind) == std::string::npos) return;
    }
    if (what < 40) {
      const KeySym key = kKeys[pick(static_cast<int>(kKeys.size()))];
      if (held_.count(key)) {
        viewer_.releaseKey(key);
        held_.erase(key);
        ++counts.releases;
      } else {
        viewer_.pressKey(key);
        held_.insert(key);
        ++counts.presses;
      }
    } else if (what < 55) {
      releaseOne();
    } else if (what < 70) {
      viewer_.click(pick(2) ? 1 : 2, pick(width_), pick(height_));
      ++counts.clicks;
    } else if (what < 80) {
      menu();
    } else if (what < 93) {
      resize(1 + pick(kMaxWidth), 1 + pick(kMaxHeight));
      focus();
    } else {
      minimizeAndRestore();
    }
  }

  void releaseOne() {
    if (held_.empty()) return;
    auto it = held_.begin();
    std::advance(it, pick(static_cast<int>(held_.size())));
    viewer_.releaseKey(*it);
    held_.erase(it);
    ++counts.releases;
  }

  void releaseAll() {
    while (!held_.empty()) releaseOne();
  }

  Counts counts;

 private:
  Display* x_;
  ViewerProcess& viewer_;
  std::mt19937 random_;
  std::set<KeySym> held_;
  int width_ = 312, height_ = 213;
};

}  // namespace

TEST(Soak, RandomInputWhileRunningEndsOnEscapeWithoutGrowingMemory) {
  const double seconds = envSeconds("SOAK_SECONDS", kDefaultSoakSeconds);
  const unsigned seed = static_cast<unsigned>(envSeconds("SOAK_SEED", kDefaultSeed));
  PrivateDisplay display(1024, 768);
  ASSERT_TRUE(display.ok());
  TempDir dir;
  copyDefaultScene(dir.path());
  ViewerProcess viewer(display, dir.path());
  ASSERT_TRUE(viewer.waitForWindow(kStartSeconds)) << viewer.stderrText();
  XErrorHandler previous = XSetErrorHandler(ignoreXError);

  // The first seconds: the largest size, the menu with both modes on and off, a minimize,
  // then random events; the highest resident memory seen in them is the baseline.
  Soak soak(display, viewer, seed);
  soak.resize(kMaxWidth, kMaxHeight);
  soak.focus();
  sleepSeconds(0.5);
  for (int i = 0; i < 4; ++i) soak.menu();
  soak.minimizeAndRestore();
  for (int i = 0; i < kWarmUpResizes; ++i) {
    soak.resize(1 + soak.pick(kMaxWidth), 1 + soak.pick(kMaxHeight));
    sleepSeconds(0.02);
  }
  long baselineKb = 0, peakKb = 0;
  auto run = [&](double seconds, long& highest) {
    const double end = now() + seconds;
    double nextSample = 0;
    while (now() < end && viewer.running()) {
      soak.randomEvent();
      sleepSeconds(0.005 * soak.pick(4));
      if (now() >= nextSample) {
        highest = std::max(highest, residentKb(viewer.pid()));
        nextSample = now() + kSampleSeconds;
      }
    }
  };
  run(kWarmUpSeconds, baselineKb);
  const Counts warmUp = soak.counts;
  ASSERT_TRUE(viewer.running()) << viewer.stderrText();
  ASSERT_GT(baselineKb, 0);

  soak.counts = Counts{};
  run(seconds, peakKb);
  soak.releaseAll();
  soak.resize(312, 213);
  soak.focus();
  sleepSeconds(0.5);
  ASSERT_TRUE(viewer.running()) << "the viewer ended during the soak (seed " << seed << ")\n"
                                << viewer.stderrText();
  const long endKb = residentKb(viewer.pid());

  // A menu left open would take the first Escape; a click beside the window closes it.
  int status = -1;
  bool exited = false;
  for (int attempt = 0; attempt < 3 && !exited; ++attempt) {
    viewer.click(1, 1000, 700);
    soak.focus();
    viewer.tapKey(XK_Escape);
    exited = viewer.waitForExit(kExitSeconds / 3, status);
  }
  XSetErrorHandler(previous);
  ASSERT_TRUE(exited) << "Escape did not end the viewer";
  EXPECT_EQ(status, 0) << viewer.stderrText();
#if defined(__SANITIZE_ADDRESS__)
  // Under AddressSanitizer (the viewer is built the same way) freed memory waits in a
  // quarantine, so resident memory grows by design; the plain build checks it.
  std::printf("soak: resident memory not checked under AddressSanitizer\n");
#else
  EXPECT_LE(endKb, baselineKb + kRssSlackKb)
      << "resident memory grew from " << baselineKb << " kB to " << endKb << " kB";
#endif

  const Counts& c = soak.counts;
  std::printf(
      "soak: %.0f s after %.0f s of warm-up (%d events), seed %u, %d events (%d key presses, "
      "%d releases, %d clicks, %d right clicks for the menu: %d items chosen, %d closed "
      "beside it; %d resizes, %d minimize+restore), VmRSS %ld kB at start (warm-up peak), "
      "%ld kB peak, %ld kB at end\n",
      seconds, kWarmUpSeconds, warmUp.total(), seed, c.total(), c.presses, c.releases, c.clicks,
      c.menus, c.menuChoices, c.menusClosed, c.resizes, c.minimizes, baselineKb, peakKb, endKb);
}
