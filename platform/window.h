// The window, its events, the GL context on it, and the pop-up menu.
// Platform code reports through the window object's handlers; it never writes its state.
#pragma once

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
// Closes and frees the window; null does nothing.
void destroyWindow(Window* window);

// The pixel format closest to `pfd`: a positive index, or 0 when none matches.
int choosePixelFormat(Window* window, const PixelFormatDescriptor& pfd);
bool setPixelFormat(Window* window, int format, const PixelFormatDescriptor& pfd);

// Creates the GL context on the window. The X window and its GL context are made together,
// so this realises the window. Returns null when no context can be had.
RenderContext createContext(Window* window);
// Makes `context` current on the window; null for both releases the current context.
bool makeCurrent(Window* window, RenderContext context);
void deleteContext(Window* window, RenderContext context);

// Shows the window and repaints it; the first resize reaches the owner before it returns.
void showWindow(Window* window);
void swapBuffers(Window* window);

// Dispatches every pending event to the owner's handlers, then returns.
void dispatchEvents();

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
