// A hidden menu of checkable items, shown only as a pop-up. The items are plain data: every
// backend that can show a menu draws these, and a chosen item's click runs with its user pointer.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

// What a chosen item calls, with the pointer given when the item was added.
using MenuClick = void (*)(void* user);

struct MenuItem {
  std::string caption;  // '&' marks the access key
  bool checked = false;
  MenuClick click = nullptr;
  void* user = nullptr;
};

struct Menu {
  std::string caption;
  std::vector<std::unique_ptr<MenuItem>> items;
};

Menu* createMenu(const char* caption);
// Frees a menu and its items; null does nothing.
void destroyMenu(Menu* menu);
MenuItem* addMenuItem(Menu* menu, const char* caption, MenuClick click, void* user);
bool isChecked(const MenuItem* item);
void setChecked(MenuItem* item, bool checked);
const char* caption(const MenuItem* item);
// Runs the item's click, as choosing it in the pop-up does.
void chooseMenuItem(const MenuItem* item);

}  // namespace platform
