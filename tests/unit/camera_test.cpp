#include "frame/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// A key table with the given keys held.
struct Keys {
  int32_t slots[kKeySlots] = {};
  Keys(std::initializer_list<int> held = {}) {
    for (int k : held) slots[k] = 1;
  }
};

// The camera as start-up places it: at (-128, 40, 0), looking along +X, at rest.
CameraState startCamera() {
  CameraState c{};
  c.height = kStartHeight;
  c.position = {-128.0f, 40.0f, 0.0f};
  return c;
}

CameraState withSpeed(float speed) {
  CameraState c = startCamera();
  c.velocity.z = speed;
  return c;
}

// Steps `frames` times with the same keys and time factor.
CameraState run(CameraState c, const Keys& keys, int32_t f, int frames) {
  for (int i = 0; i < frames; ++i) c = stepCamera(c, keys.slots, f);
  return c;
}

// A value as the camera stores it: computed in double, kept as a 32-bit float.
float stored(double v) { return static_cast<float>(v); }

// The third frame of W at f 2 is 10.18875 only to float precision: 8.525 is stored as a float
// and 18.525 is stored again before the damping.
const float kThirdSpeed = stored(stored(double(8.525f) + 10.0) * 0.55);

void expectSameCamera(const CameraState& a, const CameraState& b) {
  EXPECT_EQ(a.position.x, b.position.x);
  EXPECT_EQ(a.position.y, b.position.y);
  EXPECT_EQ(a.position.z, b.position.z);
  EXPECT_EQ(a.velocity.x, b.velocity.x);
  EXPECT_EQ(a.velocity.y, b.velocity.y);
  EXPECT_EQ(a.velocity.z, b.velocity.z);
  EXPECT_EQ(a.rotation.x, b.rotation.x);
  EXPECT_EQ(a.rotation.y, b.rotation.y);
  EXPECT_EQ(a.rotation.z, b.rotation.z);
  EXPECT_EQ(a.height, b.height);
}

// Forward speed frame by frame, with the position moving by each new speed along +X.
struct SpeedCase {
  std::string name;
  std::vector<int> held;
  int32_t f;
  float start;
  std::vector<float> speeds;  // after frames 1, 2, 3, ...
};

TEST(CameraStep, ForwardSpeedFrameByFrame) {
  EXPECT_NEAR(kThirdSpeed, 10.18875, 1e-6);
  const SpeedCase cases[] = {
      {"W from rest at f 2", {kKeyW}, 2, 0.0f, {5.5f, 8.525f, kThirdSpeed}},
      {"Up arrow from rest at f 2", {kKeyUp}, 2, 0.0f, {5.5f, 8.525f, kThirdSpeed}},
      {"S from rest at f 2", {kKeyS}, 2, 0.0f, {-5.5f, -8.525f, -kThirdSpeed}},
      {"Down arrow from rest at f 2", {kKeyDown}, 2, 0.0f, {-5.5f, -8.525f, -kThirdSpeed}},
      {"no key from 10 decays", {}, 2, 10.0f, {5.5f, 3.025f, 1.66375f}},
      {"Up and Down together only decay", {kKeyUp, kKeyDown}, 2, 10.0f, {5.5f, 3.025f}},
      {"W and S together only decay", {kKeyW, kKeyS}, 7, -10.0f, {-5.5f, -3.025f}},
      {"W at f 0 adds nothing", {kKeyW}, 0, 10.0f, {5.5f, 3.025f}},
      // Up's clamp cuts 55 to 50 before Down takes 10 off: not a pure decay near the limit.
      {"Up and Down together at the clamp", {kKeyUp, kKeyDown}, 2, 45.0f, {22.0f}},
      // The clamp holds the rate only while the key is held.
      {"above the limit with no key", {}, 2, 60.0f, {33.0f}},
      {"above the limit with W at f 0", {kKeyW}, 0, 60.0f, {27.5f}},
      {"below the limit with S at f 0", {kKeyS}, 0, -60.0f, {-27.5f}},
  };
  for (const SpeedCase& t : cases) {
    SCOPED_TRACE(t.name);
    Keys keys;
    for (int k : t.held) keys.slots[k] = 1;
    CameraState c = withSpeed(t.start);
    for (size_t i = 0; i < t.speeds.size(); ++i) {
      const CameraState before = c;
      c = stepCamera(c, keys.slots, t.f);
      EXPECT_EQ(c.velocity.z, t.speeds[i]) << "frame " << i + 1;
      // Yaw 0: the step is along +X only, by the damped speed, and the eye stays level.
      EXPECT_EQ(c.position.x, static_cast<float>(double(before.position.x) + t.speeds[i]));
      EXPECT_EQ(c.position.y, 40.0f);
      EXPECT_EQ(c.position.z, 0.0f);
    }
  }
}

TEST(CameraStep, ForwardSpeedSettlesAndClampsOnlyFromTimeFactorFive) {
  struct Settle {
    int held;
    int32_t f;
    double speed;  // settled speed, units a frame
  };
  const Settle cases[] = {
      {kKeyW, 2, 50.0 * 2 / 10 * 0.55 / 0.45},  // about 12.2
      {kKeyW, 4, 50.0 * 4 / 10 * 0.55 / 0.45},  // about 24.4, under the clamp
      {kKeyS, 4, -50.0 * 4 / 10 * 0.55 / 0.45},
  };
  for (const Settle& t : cases) {
    SCOPED_TRACE("key " + std::to_string(t.held) + " f " + std::to_string(t.f));
    EXPECT_NEAR(run(startCamera(), Keys{t.held}, t.f, 200).velocity.z, t.speed, 1e-4);
  }
  EXPECT_NEAR(run(startCamera(), Keys{kKeyW}, 2, 200).velocity.z, 12.2, 0.05);
  // From f = 5 the sum before damping reaches 50 and is cut there: 50 x 0.55 = 27.5.
  for (int32_t f : {5, 6, 10, 100}) {
    SCOPED_TRACE("f " + std::to_string(f));
    EXPECT_EQ(run(startCamera(), Keys{kKeyW}, f, 200).velocity.z, 27.5f);
    EXPECT_EQ(run(startCamera(), Keys{kKeyS}, f, 200).velocity.z, -27.5f);
  }
}

TEST(CameraStep, YawOfPiOverTwoMovesAlongPlusZ) {
  CameraState c = withSpeed(10.0f);
  c.rotation.y = static_cast<float>(M_PI / 2);
  const CameraState next = stepCamera(c, Keys{}.slots, 2);
  EXPECT_EQ(next.position.z, 5.5f);
  EXPECT_EQ(next.position.x, -128.0f);  // cos of the float nearest pi/2 is far below an ulp of 128
  EXPECT_EQ(next.position.y, 40.0f);
  EXPECT_EQ(next.rotation.y, c.rotation.y);
}

TEST(CameraStep, MovementUsesTheHeadingFromBeforeThisFramesTurn) {
  // Turning right while moving: this frame's step is still straight along +X.
  const CameraState next = stepCamera(withSpeed(10.0f), Keys{kKeyD}.slots, 2);
  EXPECT_EQ(next.rotation.y, 0.05f);
  EXPECT_EQ(next.position.x, -122.5f);
  EXPECT_EQ(next.position.z, 0.0f);
  // The next frame moves along the new heading.
  const CameraState after = stepCamera(next, Keys{}.slots, 2);
  EXPECT_GT(after.position.z, 0.0f);
}

TEST(CameraStep, MovementStaysHorizontalWhateverThePitch) {
  CameraState c = withSpeed(10.0f);
  c.rotation.x = 1.0f;
  const CameraState next = stepCamera(c, Keys{}.slots, 2);
  EXPECT_EQ(next.position.x, -122.5f);  // the whole speed goes into the ground plane
  EXPECT_EQ(next.position.y, 40.0f);
}

TEST(CameraStep, YawRate) {
  struct Case {
    std::string name;
    std::vector<int> held;
    int32_t f;
    float startRate;
    float rate;  // after one frame
  };
  const Case cases[] = {
      {"D from rest at f 2", {kKeyD}, 2, 0.0f, 0.05f},
      {"Right arrow from rest at f 2", {kKeyRight}, 2, 0.0f, 0.05f},
      {"A from rest at f 2", {kKeyA}, 2, 0.0f, -0.05f},
      {"Left arrow from rest at f 2", {kKeyLeft}, 2, 0.0f, -0.05f},
      {"no key halves the rate", {}, 2, 0.5f, 0.25f},
      {"A and D together only decay", {kKeyA, kKeyD}, 4, 0.5f, 0.25f},
      {"D at f 0 adds nothing", {kKeyD}, 0, 0.5f, 0.25f},
      // The rate limit is 20 before the halving, reached only at very large time factors.
      {"D clamps at 20", {kKeyD}, 1000, 0.0f, 10.0f},
      {"A clamps at -20", {kKeyA}, 1000, 0.0f, -10.0f},
      {"above the limit with no key", {}, 2, 30.0f, 15.0f},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    Keys keys;
    for (int k : t.held) keys.slots[k] = 1;
    CameraState c = startCamera();
    c.velocity.y = t.startRate;
    c.rotation.y = 1.0f;
    const CameraState next = stepCamera(c, keys.slots, t.f);
    EXPECT_EQ(next.velocity.y, t.rate);
    EXPECT_EQ(next.rotation.y, static_cast<float>(1.0 + double(t.rate)));
  }
  // Held at a constant f the rate settles at f / 20 a frame.
  EXPECT_NEAR(run(startCamera(), Keys{kKeyD}, 2, 60).velocity.y, 0.1, 1e-6);
}

TEST(CameraStep, YawRateGainsTimeFactorOverTwentyToTheLastBit) {
  // f / 20 and f x 0.05 differ in the last bit of a double, and here that reaches the float.
  CameraState c = stepCamera(startCamera(), Keys{kKeyA}.slots, 8);
  c = stepCamera(c, Keys{kKeyD}.slots, 4);
  c = stepCamera(c, Keys{kKeyD}.slots, 3);
  EXPECT_EQ(c.velocity.y, 0.0749999955f);
}

TEST(CameraStep, PitchRate) {
  // Q from rest at f 2: 0.125 halved; Z the mirror image; settled at 0.0625 f a frame.
  CameraState up = stepCamera(startCamera(), Keys{kKeyQ}.slots, 2);
  EXPECT_EQ(up.velocity.x, 0.0625f);
  EXPECT_EQ(up.rotation.x, 0.0625f);
  CameraState down = stepCamera(startCamera(), Keys{kKeyZ}.slots, 2);
  EXPECT_EQ(down.velocity.x, -0.0625f);
  EXPECT_EQ(down.rotation.x, -0.0625f);
  EXPECT_EQ(run(startCamera(), Keys{kKeyQ, kKeyZ}, 2, 5).rotation.x, 0.0f);
  EXPECT_NEAR(run(startCamera(), Keys{kKeyQ}, 2, 60).velocity.x, 0.125, 1e-6);
}

// The pitch limit holds the angle, tested before the frame's rate is added and only while the
// key of that direction is held.
TEST(CameraStep, PitchPassesTheLimitAndIsPulledBackOnlyInALaterFrameWithTheKeyHeld) {
  struct Frame {
    std::vector<int> held;
    int32_t f;
    float rate, pitch;  // after the frame
  };
  for (const float sign : {1.0f, -1.0f}) {
    const int same = sign > 0 ? kKeyQ : kKeyZ, other = sign > 0 ? kKeyZ : kKeyQ;
    SCOPED_TRACE(sign > 0 ? "up with Q" : "down with Z");
    const Frame frames[] = {
        {{same}, 2, 0.125f, 1.5625f},    // from 1.4375, within the limit: ends past it
        {{}, 2, 0.0625f, 1.625f},        // released: the decaying rate carries it further
        {{other}, 0, 0.03125f, 1.65625f},  // the other key's limit is on the other side
        {{same}, 0, 0.015625f, 1.515625f},  // pulled back to 1.5, then this frame's rate
    };
    CameraState c = startCamera();
    c.rotation.x = sign * 1.4375f;
    c.velocity.x = sign * 0.125f;
    for (size_t i = 0; i < std::size(frames); ++i) {
      Keys keys;
      for (int k : frames[i].held) keys.slots[k] = 1;
      c = stepCamera(c, keys.slots, frames[i].f);
      EXPECT_EQ(c.velocity.x, sign * frames[i].rate) << "frame " << i + 1;
      EXPECT_EQ(c.rotation.x, sign * frames[i].pitch) << "frame " << i + 1;
    }
  }
}

TEST(CameraStep, KeypadMovesTheEyeWithoutInertia) {
  struct Case {
    std::string name;
    std::vector<int> held;
    int32_t f;
    float y;
  };
  const Case cases[] = {
      {"keypad minus raises", {kKeyPadMinus}, 2, 43.0f},
      {"keypad plus lowers", {kKeyPadPlus}, 2, 37.0f},
      {"both held lower", {kKeyPadPlus, kKeyPadMinus}, 2, 37.0f},
      {"f 0 keeps the height", {kKeyPadMinus, kKeyPadPlus}, 0, 40.0f},
      {"no key keeps the height", {}, 2, 40.0f},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    Keys keys;
    for (int k : t.held) keys.slots[k] = 1;
    const CameraState next = stepCamera(withSpeed(10.0f), keys.slots, t.f);
    EXPECT_EQ(next.position.y, t.y);
    EXPECT_EQ(next.position.x, -122.5f);  // the walk goes on independently
    EXPECT_EQ(next.height, kStartHeight);  // the height field is only read at start-up
  }
  // No limit: far below the ground too.
  EXPECT_EQ(run(startCamera(), Keys{kKeyPadPlus}, 10, 10).position.y, -110.0f);
}

TEST(CameraStep, TimeFactorZeroAddsNothingButRatesDecayAndMove) {
  Keys all{kKeyUp, kKeyLeft, kKeyQ, kKeyPadMinus};
  CameraState c = withSpeed(10.0f);
  c.velocity.y = 0.5f;
  c.velocity.x = 0.25f;
  const CameraState next = stepCamera(c, all.slots, 0);
  EXPECT_EQ(next.velocity.z, 5.5f);
  EXPECT_EQ(next.velocity.y, 0.25f);
  EXPECT_EQ(next.velocity.x, 0.125f);
  EXPECT_EQ(next.rotation.y, 0.25f);
  EXPECT_EQ(next.rotation.x, 0.125f);
  EXPECT_EQ(next.position.x, -122.5f);
  EXPECT_EQ(next.position.y, 40.0f);
}

TEST(CameraStep, UnboundKeysChangeNothing) {
  const int bound[] = {kKeyLeft, kKeyUp,    kKeyRight, kKeyDown, kKeyA,       kKeyD,
                       kKeyQ,    kKeyS,     kKeyW,     kKeyZ,    kKeyPadPlus, kKeyPadMinus};
  Keys unbound;
  for (int k = 0; k < kKeySlots; ++k) unbound.slots[k] = 1;
  for (int k : bound) unbound.slots[k] = 0;

  // At rest nothing moves; in motion the step is exactly the step with no key.
  expectSameCamera(stepCamera(startCamera(), unbound.slots, 2), startCamera());
  CameraState moving = withSpeed(10.0f);
  moving.velocity.y = 0.3f;
  moving.velocity.x = -0.2f;
  moving.rotation = {0.4f, 2.0f, 0.0f};
  expectSameCamera(stepCamera(moving, unbound.slots, 3), stepCamera(moving, Keys{}.slots, 3));
}

TEST(CameraStep, AnySlotValueOtherThanZeroCountsAsHeld) {
  Keys keys;
  keys.slots[kKeyW] = -7;
  EXPECT_EQ(stepCamera(startCamera(), keys.slots, 2).velocity.z, 5.5f);
}

// The light comes from behind the eye, raised towards the view's up: looking along +X with
// a rise of 30 degrees it points back along -X and up at half the height of a unit vector.
TEST(LightFromEye, FollowsTheViewTurnedBackAndRaised) {
  const double kRise = 0.5235987755982988;  // 30 degrees
  struct Case {
    const char* name;
    float pitch, yaw;
    double rise;
    Vec3 expected;
  } cases[] = {
      {"looking along +X, not raised", 0.0f, 0.0f, 0.0, {-1.0f, 0.0f, 0.0f}},
      {"looking along +X", 0.0f, 0.0f, kRise, {-0.8660254f, 0.5f, 0.0f}},
      {"looking along +Z", 0.0f, 1.5707964f, kRise, {0.0f, 0.5f, -0.8660254f}},
      {"looking along -X", 0.0f, 3.1415927f, kRise, {0.8660254f, 0.5f, 0.0f}},
      // sin(pitch) is the view's rise per unit of ground: (1, 1, 0) is 45 degrees up.
      {"looking 45 degrees up, not raised",
       1.5707964f,
       0.0f,
       0.0,
       {-0.70710677f, -0.70710677f, 0.0f}},
      {"looking 45 degrees up", 1.5707964f, 0.0f, kRise, {-0.9659258f, -0.25881904f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CameraState camera = startCamera();
    camera.rotation = {c.pitch, c.yaw, 0.0f};
    const Vec3 l = lightFromEye(camera, c.rise);
    EXPECT_NEAR(l.x, c.expected.x, 1e-6);
    EXPECT_NEAR(l.y, c.expected.y, 1e-6);
    EXPECT_NEAR(l.z, c.expected.z, 1e-6);
    EXPECT_NEAR(l.x * l.x + l.y * l.y + l.z * l.z, 1.0, 1e-6);
  }
}

// A moving, turned camera with values that no step rounds exactly.
CameraState movingCamera() {
  CameraState c = withSpeed(7.3f);
  c.velocity = {0.013f, -0.021f, 7.3f};
  c.rotation = {0.37f, 2.2f, 0.0f};
  c.position = {-51.3f, 43.7f, 12.9f};
  return c;
}

TEST(SteerCamera, WithoutMouseInputTheCameraIsUnchangedToTheLastBit) {
  expectSameCamera(steerCamera(movingCamera(), MouseInput{}), movingCamera());
  expectSameCamera(steerCamera(startCamera(), MouseInput{}), startCamera());
}

TEST(SteerCamera, DragTurnsAndTiltsAndTheWheelAddsSpeed) {
  const double kDegree = 3.14159265358979323846 / 180.0;
  struct Case {
    const char* name;
    float pitch, yaw, speed;
    MouseInput mouse;
    double pitchAfter, yawAfter, speedAfter;
  } cases[] = {
      {"drag right turns right", 0, 0.5f, 0, {100, 0, 0}, 0, 0.5 + 25 * kDegree, 0},
      {"drag left turns left", 0, 0.5f, 0, {-8, 0, 0}, 0, 0.5 - 2 * kDegree, 0},
      {"drag up looks up", 0.1f, 0, 0, {0, -40, 0}, 0.1 + 10 * kDegree, 0, 0},
      {"drag down looks down", 0.1f, 0, 0, {0, 40, 0}, 0.1 - 10 * kDegree, 0, 0},
      {"looking up stops at the limit", 1.4f, 0, 0, {0, -100, 0}, 1.5, 0, 0},
      {"looking down stops at the limit", -1.4f, 0, 0, {0, 100, 0}, -1.5, 0, 0},
      {"past the limit, up leaves it", 1.6f, 0, 0, {0, -4, 0}, 1.6, 0, 0},
      {"past the limit, down comes back", 1.6f, 0, 0, {0, 4, 0}, 1.6 - kDegree, 0, 0},
      {"a notch forward", 0, 0, 0, {0, 0, 1}, 0, 0, 8},
      {"two notches back", 0, 0, 3, {0, 0, -2}, 0, 0, -13},
      {"the speed limit holds", 0, 0, 20, {0, 0, 10}, 0, 0, 50},
      {"and backwards", 0, 0, -20, {0, 0, -10}, 0, 0, -50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CameraState camera = startCamera();
    camera.rotation = {c.pitch, c.yaw, 0.0f};
    camera.velocity.z = c.speed;
    const CameraState after = steerCamera(camera, c.mouse);
    EXPECT_FLOAT_EQ(after.rotation.x, static_cast<float>(c.pitchAfter));
    EXPECT_FLOAT_EQ(after.rotation.y, static_cast<float>(c.yawAfter));
    EXPECT_FLOAT_EQ(after.velocity.z, static_cast<float>(c.speedAfter));
    // The mouse moves nothing by itself: the step that follows does, with its inertia.
    EXPECT_EQ(after.position.x, camera.position.x);
    EXPECT_EQ(after.position.y, camera.position.y);
    EXPECT_EQ(after.position.z, camera.position.z);
    EXPECT_EQ(after.velocity.x, camera.velocity.x);
    EXPECT_EQ(after.velocity.y, camera.velocity.y);
  }
}

TEST(SteerCamera, ANotchGlidesAboutTenUnitsAlongTheHeading) {
  MouseInput notch;
  notch.wheel = 1;
  CameraState c = stepCamera(steerCamera(startCamera(), notch), Keys{}.slots, 2);
  EXPECT_FLOAT_EQ(c.velocity.z, 4.4f);  // damped in the frame it arrived
  c = run(c, Keys{}, 2, 200);
  EXPECT_NEAR(c.position.x, -128.0 + 8.0 * 0.55 / 0.45, 1e-3);
  EXPECT_EQ(c.position.z, 0.0f);
  EXPECT_NEAR(c.velocity.z, 0.0f, 1e-6);
}

}  // namespace
