// The window object's input handlers: what they write for the frame that follows.
#include <gtest/gtest.h>

#include "app/frmMain.h"

namespace {

constexpr int kLeft = 1, kRight = 2, kMiddle = 4;

// A camera away from the start in every field.
void wander(frmMain& form) {
  form.camera.position = {310.5f, 12.25f, -48.0f};
  form.camera.velocity = {0.02f, -0.1f, 9.5f};
  form.camera.rotation = {0.4f, 2.5f, 0.0f};
}

}  // namespace

TEST(InputHandlers, HomePutsTheCameraBackAtTheStart) {
  frmMain form;
  form.placeCamera();
  const CameraState start = form.camera;
  wander(form);
  form.mouse.dragX = 30;
  form.mouse.wheel = 2;

  form.keyDown(kKeyHome, 0);

  EXPECT_EQ(form.keys[kKeyHome], 1);
  EXPECT_EQ(form.camera.position.x, start.position.x);
  EXPECT_EQ(form.camera.position.y, 40.0f);
  EXPECT_EQ(form.camera.position.z, start.position.z);
  for (const Vec3& v : {form.camera.velocity, form.camera.rotation}) {
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
  }
  EXPECT_EQ(form.camera.height, kStartHeight);
  EXPECT_EQ(form.mouse.dragX, 0) << "input from before Home still to come";
  EXPECT_EQ(form.mouse.wheel, 0);

  // Held, Home repeats its key-down; the camera then walks on from the start.
  form.camera.position.x += 5.0f;
  form.keyDown(kKeyHome, 0);
  EXPECT_EQ(form.camera.position.x, start.position.x + 5.0f);
  form.keyUp(kKeyHome, 0);
  form.keyDown(kKeyHome, 0);
  EXPECT_EQ(form.camera.position.x, start.position.x);
}

TEST(InputHandlers, OnlyALeftDragAddsUpPointerTravel) {
  frmMain form;
  form.mouseMove(50, 50);  // no button held
  EXPECT_EQ(form.mouse.dragX, 0);

  form.mouseDown(kLeft, 0, 100, 80);
  form.mouseMove(110, 75);
  form.mouseMove(130, 60);
  form.mouseUp(kLeft, 0, 135, 62);
  EXPECT_EQ(form.mouse.dragX, 35);
  EXPECT_EQ(form.mouse.dragY, -18);
  form.mouseMove(200, 200);  // released: no longer a drag
  EXPECT_EQ(form.mouse.dragX, 35);

  for (int button : {kMiddle, kRight}) {
    frmMain other;
    other.mouseDown(button, 0, 10, 10);
    other.mouseMove(40, 40);
    EXPECT_EQ(other.mouse.dragX, 0) << "button " << button;
    EXPECT_EQ(other.mouse.dragY, 0) << "button " << button;
  }
}

TEST(InputHandlers, WheelNotchesAddUpUntilTheFrameTakesThem) {
  frmMain form;
  form.mouseWheel(1);
  form.mouseWheel(1);
  form.mouseWheel(-3);
  EXPECT_EQ(form.mouse.wheel, -1);
}

TEST(InputHandlers, HAndF1EachToggleTheHelpOncePerPress) {
  frmMain form;
  EXPECT_FALSE(form.view.helpShown);
  struct Step {
    int key;
    bool down;
    bool shownAfter;
  } steps[] = {
      {kKeyH, true, true},   {kKeyH, true, true},   // a held key repeats: no second toggle
      {kKeyH, false, true},  {kKeyH, true, false},  // a new press hides it
      {kKeyH, false, false}, {kKeyF1, true, true},  // F1 does the same
      {kKeyF1, false, true}, {kKeyF1, true, false},
  };
  for (const Step& s : steps) {
    if (s.down)
      form.keyDown(s.key, 0);
    else
      form.keyUp(s.key, 0);
    EXPECT_EQ(form.view.helpShown, s.shownAfter) << "key " << s.key << (s.down ? " down" : " up");
  }
  // The key table still records them, like any key.
  EXPECT_EQ(form.keys[kKeyF1], 1);
  EXPECT_EQ(form.keys[kKeyH], 0);
}

// The window backends reach the handlers only through the callbacks: each one must land on its
// own handler, with its arguments in order.
TEST(InputHandlers, EachWindowCallbackReachesItsOwnHandler) {
  frmMain form;
  const platform::WindowCallbacks c = form.windowCallbacks();
  ASSERT_EQ(c.user, &form);
  ASSERT_TRUE(c.resize && c.pathDropped) << "every event the window reports has a handler";

  c.keyDown(c.user, kKeyHome + 1, 0);
  EXPECT_EQ(form.keys[kKeyHome + 1], 1);
  c.keyUp(c.user, kKeyHome + 1, 0);
  EXPECT_EQ(form.keys[kKeyHome + 1], 0);

  c.mouseDown(c.user, kLeft, 0, 10, 20);
  c.mouseMove(c.user, 13, 24);
  c.mouseUp(c.user, kLeft, 0, 18, 21);
  EXPECT_EQ(form.mouse.dragX, 8);
  EXPECT_EQ(form.mouse.dragY, 1);
  EXPECT_FALSE(form.dragging);

  c.mouseWheel(c.user, -3);
  EXPECT_EQ(form.mouse.wheel, -3);

  bool cancel = false;
  EXPECT_FALSE(form.quitting);
  c.unload(c.user, cancel);
  EXPECT_TRUE(form.quitting);
  EXPECT_FALSE(cancel);
}
