/*
 * Builds and owns the menu data that a backend draws, and runs the click of the chosen item.
 */
#include "platform/menu.h"

namespace platform {

Menu* createMenu(const char* caption) {
  auto* menu = new Menu;
  menu->caption = caption;
  return menu;
}

void destroyMenu(Menu* menu) {
  delete menu;
}

MenuItem* addMenuItem(Menu* menu, const char* caption, MenuClick click, void* user) {
  // Each item is its own allocation, so the pointer returned here survives later additions and
  // dies with the menu.
  menu->items.push_back(std::make_unique<MenuItem>());
  MenuItem* item = menu->items.back().get();
  item->caption = caption;
  item->click = click;
  item->user = user;
  return item;
}

bool isChecked(const MenuItem* item) {
  return item->checked;
}

void setChecked(MenuItem* item, bool checked) {
  item->checked = checked;
}

const char* caption(const MenuItem* item) {
  return item->caption.c_str();
}

void chooseMenuItem(const MenuItem* item) {
  if (item->click) item->click(item->user);
}

}  // namespace platform
