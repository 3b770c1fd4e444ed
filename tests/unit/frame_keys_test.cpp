/*
 * Checks that a key tapped within a single frame still counts in that frame. Lists of key events,
 * one per frame, go through dispatch into a frmMain; the tests then compare its key table, which
 * holds the state after the last event, with what keysForFrame makes of that table and
 * pressedSinceFrame. The same rule is checked for Escape ending the loop.
 */
#include "frame/frame_keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/frmMain.h"
#include "frame/camera.h"

namespace {

struct KeyEvent {
  bool down;
  int code;
};

// Runs the handlers for one frame's dispatch, as the frame loop does.
void dispatch(frmMain& form, const std::vector<KeyEvent>& events) {
  // Comes before the events, so that a tap from the previous frame stops counting. An empty list
  // still makes this call, which is why a tap followed by an empty frame gives 0.
  form.beginFrameInput();
  for (const KeyEvent& e : events) {
    if (e.down)
      form.keyDown(e.code, 0);
    else
      form.keyUp(e.code, 0);
  }
}

int32_t heldThisFrame(const frmMain& form, int code) {
  int32_t held[kKeySlots];
  // held starts uninitialised, so keysForFrame has to write the slot read below; code must be less
  // than kKeySlots.
  keysForFrame(form.keys, form.pressedSinceFrame, held);
  return held[code];
}

}  // namespace

TEST(FrameKeys, AKeyCountsWhileHeldAndInTheFrameItWasPressed) {
  struct Case {
    const char* name;
    std::vector<std::vector<KeyEvent>> frames;  // each frame's dispatch
    int32_t keyTable, heldInLastFrame;
  } cases[] = {
      {"tapped within one dispatch", {{{true, kKeyW}, {false, kKeyW}}}, 0, 1},
      {"pressed and still held", {{{true, kKeyW}}}, 1, 1},
      {"held across frames", {{{true, kKeyW}}, {}, {}}, 1, 1},
      {"released in a later dispatch", {{{true, kKeyW}}, {{false, kKeyW}}}, 0, 0},
      {"tapped, then a frame without it", {{{true, kKeyW}, {false, kKeyW}}, {}}, 0, 0},
      {"released and pressed again in one dispatch",
       {{{true, kKeyW}}, {{false, kKeyW}, {true, kKeyW}, {false, kKeyW}}},
       0,
       1},
      {"another key tapped", {{{true, kKeyS}, {false, kKeyS}}}, 0, 0},
      {"never pressed", {{}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frmMain form;
    for (const auto& events : c.frames) dispatch(form, events);
    EXPECT_EQ(form.keys[kKeyW], c.keyTable);
    EXPECT_EQ(heldThisFrame(form, kKeyW), c.heldInLastFrame);
  }
}

TEST(FrameKeys, AnEscapeTapInOneDispatchEndsTheLoopAfterThatFrame) {
  frmMain form;
  EXPECT_TRUE(form.frameContinues());
  dispatch(form, {{true, kKeyEscape}, {false, kKeyEscape}});
  // The table already shows Escape as up, so the loop's end must come from the recorded press.
  EXPECT_EQ(form.keys[kKeyEscape], 0);
  EXPECT_FALSE(form.frameContinues());

  frmMain held;
  dispatch(held, {{true, kKeyEscape}});
  EXPECT_FALSE(held.frameContinues());

  frmMain other;
  dispatch(other, {{true, kKeyW}, {false, kKeyW}});
  EXPECT_TRUE(other.frameContinues());
}
