/*
 * Maps an FLTK key number to the virtual-key code that indexes the key table. Keys that form
 * unbroken runs are converted by offset; the rest are searched for in two constant tables, one
 * after the other, and a key found in neither gives -1. No state is kept, so a press and its
 * release give the same code as long as FLTK reports the same key for both.
 */
#include "platform/keymap.h"

#include <FL/Enumerations.H>

namespace platform {

namespace {

struct KeyPair {
  int fltk;
  int vk;
};

// Several keys may share one code, as both Shift keys share 16, so the table cannot be read
// backwards to find the key.
constexpr KeyPair kNamedKeys[] = {
    {FL_BackSpace, 8},      {FL_Tab, 9},           {FL_Enter, 13},        {FL_KP_Enter, 13},
    {FL_Shift_L, 16},       {FL_Shift_R, 16},      {FL_Control_L, 17},    {FL_Control_R, 17},
    {FL_Alt_L, 18},         {FL_Alt_R, 18},        {FL_Pause, 19},        {FL_Caps_Lock, 20},
    {FL_Escape, 27},        {' ', 32},             {FL_Page_Up, 33},      {FL_Page_Down, 34},
    {FL_End, 35},           {FL_Home, 36},         {FL_Left, 37},         {FL_Up, 38},
    {FL_Right, 39},         {FL_Down, 40},         {FL_Print, 44},        {FL_Insert, 45},
    {FL_Delete, 46},        {FL_Meta_L, 91},       {FL_Meta_R, 92},       {FL_Menu, 93},
    {FL_KP + '*', 106},     {FL_KP + '+', 107},    {FL_KP + ',', 108},    {FL_KP + '-', 109},
    {FL_KP + '.', 110},     {FL_KP + '/', 111},    {FL_Num_Lock, 144},    {FL_Scroll_Lock, 145},
    {';', 186},             {'=', 187},            {',', 188},            {'-', 189},
    {'.', 190},             {'/', 191},            {'`', 192},            {'[', 219},
    {'\\', 220},            {']', 221},            {'\'', 222},
    // The extra key beside left Shift on ISO keyboards.
    {FL_Iso_Key, 226},      {'<', 226},
};

// The keypad's navigation keys, as they arrive with Num Lock off, keep their digit codes.
constexpr KeyPair kKeypadNavigation[] = {
    {0xff9e, 96}, {0xff9c, 97}, {0xff99, 98}, {0xff9b, 99},  {0xff96, 100}, {0xff9d, 101},
    {0xff98, 102}, {0xff95, 103}, {0xff97, 104}, {0xff9a, 105}, {0xff9f, 110},
};

constexpr int kVkA = 65;
constexpr int kVk0 = 48;
constexpr int kVkNumpad0 = 96;
constexpr int kVkF1 = 112;
constexpr int kFunctionKeys = 12;

}  // namespace

int virtualKeyFromFltk(int key) {
  if (key >= 'a' && key <= 'z') return kVkA + (key - 'a');
  if (key >= 'A' && key <= 'Z') return kVkA + (key - 'A');
  if (key >= '0' && key <= '9') return kVk0 + (key - '0');
  // With Num Lock on, keypad 7 gives 96 + 7 = 103, the code that kKeypadNavigation gives 0xff95.
  if (key >= FL_KP + '0' && key <= FL_KP + '9') return kVkNumpad0 + (key - FL_KP - '0');
  // F5 gives 112 + 5 - 1 = 116. F13 and above match no table either and end as -1.
  if (key >= FL_F + 1 && key <= FL_F + kFunctionKeys) return kVkF1 + (key - FL_F - 1);
  for (const KeyPair& p : kNamedKeys)
    if (p.fltk == key) return p.vk;
  for (const KeyPair& p : kKeypadNavigation)
    if (p.fltk == key) return p.vk;
  return -1;
}

}  // namespace platform
