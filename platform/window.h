// The window, its events, the GL context on it, and the pop-up menu.
// Platform code reports through the window object's handlers; it never writes its state.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pixel_format.h"

struct frmMain;

namespace platform {

struct Window;               // the one top-level window with its GL drawable
using RenderContext = void*;  // the GL context made on that window

// A menu item with a caption and a check mark; the check mark is its only state.
struct MenuItem;
// A hidden menu shown only as a pop-up.
struct Menu;

// Connects to the window system; false when there is no display.
bool openDisplay();

// Creates the hidden top-level window with the given caption and client size, at the place
// the window system chooses. Its events go to `owner`.
Window* createWindow(frmMain& owner, const char* caption, int clientWidth, int clientHeight);
// Changes the window's caption.
void setCaption(Window* window, const char* caption);

// An icon image: `size` x `size` RGBA pixels, top row first.
struct IconImage {
  int size;
  std::vector<uint8_t> rgba;
};
// Sets the window's class (what desktops match to a desktop entry) and its icon in a few
// sizes. Call it before the window is shown.
void setWindowIdentity(Window* window, const char* windowClass, std::vector<IconImage> icons);
// Closes and frees the window; null does nothing.
void destroyWindow(Window* window);

// The X visual that best matches `pfd`: its id, or 0 when none matches.
int choosePixelFormat(Window* window, const PixelFormatDescriptor& pfd);
// Makes `pfd` the window's pixel format; false when `format` is 0 or the window cannot have it.
bool setPixelFormat(Window* window, int format, const PixelFormatDescriptor& pfd);

// Shows the window and creates its GL context: on X the drawable and its context are made
// together. Returns null when no context can be had.
RenderContext showWithContext(Window* window);
// Makes `context` current on the window; null for both releases the current context.
bool makeCurrent(Window* window, RenderContext context);
void deleteContext(Window* window, RenderContext context);

// Waits until the window is mapped, repaints it and gives it the keyboard; the first resize
// reaches the owner before it returns.
void finishShowing(Window* window);
void swapBuffers(Window* window);

// Dispatches every pending event to the owner's handlers, then returns. While another window
// has the keyboard, a key found no longer held is reported released.
void dispatchEvents(Window* window);

// Client size in pixels, and whether the window is minimized.
void clientSize(const Window* window, int& width, int& height);
bool isMinimized(const Window* window);

// A menu of checkable items; `caption`s use '&' to mark the access key.
Menu* createMenu(const char* caption);
// Frees a menu and its items.
void destroyMenu(Menu* menu);
MenuItem* addMenuItem(Menu* menu, const char* caption, void (*click)(frmMain&));
bool isChecked(const MenuItem* item);
void setChecked(MenuItem* item, bool checked);
const char* caption(const MenuItem* item);
// Shows `menu` at client point (x, y) and runs its own event loop until it closes; a chosen
// item's click handler runs before this returns.
void popupMenu(Window* window, Menu* menu, frmMain& owner, int x, int y);

// Ends the process at once with `status`.
[[noreturn]] void endProcess(int status);

}  // namespace platform
