/*
 * Feeds FLTK key numbers to virtualKeyFromFltk and checks the Windows virtual key code that comes
 * back, or -1 for a key that has none. Named keys are pinned one by one in a table, letters and
 * digits by loops, and a final sweep checks only the bounds of the result. The tests share no
 * state.
 */
#include "platform/keymap.h"

#include <FL/Enumerations.H>
#include <gtest/gtest.h>

using platform::virtualKeyFromFltk;

TEST(Keymap, KeysArriveAsWindowsVirtualKeyCodes) {
  struct Case {
    int fltk;
    int vk;
  } cases[] = {
      {FL_Escape, 27},
      {FL_Enter, 13},
      {FL_KP_Enter, 13},
      {' ', 32},
      {FL_Tab, 9},
      {FL_BackSpace, 8},
      {FL_Left, 37},
      {FL_Up, 38},
      {FL_Right, 39},
      {FL_Down, 40},
      {FL_Shift_L, 16},
      {FL_Shift_R, 16},
      {FL_Control_L, 17},
      {FL_Control_R, 17},
      {FL_Alt_L, 18},
      {FL_Alt_R, 18},
      {FL_F + 1, 112},
      {FL_F + 5, 116},
      {FL_F + 12, 123},
      {FL_KP + '+', 107},
      {FL_KP + '-', 109},
      {FL_KP + '*', 106},
      {FL_KP + '/', 111},
      {FL_KP + '.', 110},
      {FL_KP + ',', 108},
      {FL_KP + '0', 96},
      {FL_KP + '5', 101},
      {FL_KP + '9', 105},
      {FL_Home, 36},
      {FL_End, 35},
      {FL_Page_Up, 33},
      {FL_Page_Down, 34},
      {FL_Insert, 45},
      {FL_Delete, 46},
      {FL_Caps_Lock, 20},
      {FL_Num_Lock, 144},
      {FL_Scroll_Lock, 145},
      {FL_Pause, 19},
      {FL_Print, 44},
      {FL_Menu, 93},
      {'=', 187},
      {'-', 189},
      {',', 188},
      {'.', 190},
      {';', 186},
      {'/', 191},
      {'`', 192},
      {'[', 219},
      {'\\', 220},
      {']', 221},
      {'\'', 222},
  };
  // Several keys may share a code: left and right Shift both give 16, both Enter keys 13, so a
  // code does not tell which key was pressed.
  for (const Case& c : cases) EXPECT_EQ(virtualKeyFromFltk(c.fltk), c.vk) << "FLTK key " << c.fltk;
}

TEST(Keymap, LettersAreCapitalsWhateverTheShiftStateAndDigitsAreTheirCharacters) {
  for (int i = 0; i < 26; ++i) {
    EXPECT_EQ(virtualKeyFromFltk('a' + i), 65 + i);
    EXPECT_EQ(virtualKeyFromFltk('A' + i), 65 + i);
  }
  for (int i = 0; i < 10; ++i) EXPECT_EQ(virtualKeyFromFltk('0' + i), 48 + i);
}

TEST(Keymap, KeypadPlusAndMinusAreDistinctFromTheMainKeyboard) {
  EXPECT_NE(virtualKeyFromFltk(FL_KP + '+'), virtualKeyFromFltk('='));
  EXPECT_NE(virtualKeyFromFltk(FL_KP + '-'), virtualKeyFromFltk('-'));
  // Keypad digits start at 96, so keypad 5 gives 101 while the main row's 5 gives 53.
  for (int i = 0; i < 10; ++i) EXPECT_NE(virtualKeyFromFltk(FL_KP + '0' + i), 48 + i);
}

TEST(Keymap, KeysWithoutACodeAreDropped) {
  // F12 is the last function key with a code (123); F13 and F24 give -1.
  for (int key : {0, 0x20ac /* euro sign */, 0xfe03 /* AltGr level shift */, FL_KP + '=', FL_F + 13,
                  FL_F + 24, FL_Volume_Up, FL_Button + 1, 0x1008ff13})
    EXPECT_EQ(virtualKeyFromFltk(key), -1) << "FLTK key " << key;
}

// The key table has 256 slots: no key may land outside it.
TEST(Keymap, EveryCodeFitsTheKeyTable) {
  for (int key = 0; key <= 0x1ffff; ++key) {
    const int vk = virtualKeyFromFltk(key);
    // 0 and 255 are refused as well as codes past the table. ASSERT stops at the first bad key
    // instead of reporting up to 131072 of them.
    ASSERT_TRUE(vk == -1 || (vk >= 1 && vk <= 254)) << "FLTK key " << key << " gives " << vk;
  }
}
