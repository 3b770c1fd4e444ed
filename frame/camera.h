// The inertial first-person camera.
#pragma once

#include "platform/keymap.h"
#include "scene/types.h"

struct CameraState {
  Vec3 position;  // eye position in world units
  Vec3 velocity;  // x: pitch rate, y: yaw rate (radians a frame); z: forward speed (units a frame)
  Vec3 rotation;  // x: pitch (up is positive), y: yaw (0 looks along +X, growing towards +Z)
  float height;   // eye height above the ground, used once at start-up
};

inline constexpr float kStartHeight = 40.0f;
inline constexpr Vec3 kStartPosition = {-128.0f, 0.0f, 0.0f};  // y is set from the height

// Virtual-key codes the camera listens to.
inline constexpr int kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;
inline constexpr int kKeyA = 65, kKeyD = 68, kKeyQ = 81, kKeyS = 83, kKeyW = 87, kKeyZ = 90;
inline constexpr int kKeyPadPlus = 107, kKeyPadMinus = 109;

// One frame of camera motion from the held keys (slot != 0) and the frame's time factor.
// Pure: the same inputs give the same camera, to the last float. `scale` multiplies every
// distance the walk covers (the speeds, their limit, the climb) for a model of another size
// than the scene; at 1 the walk is the scene's exactly.
CameraState stepCamera(const CameraState& camera, const int32_t (&keys)[kKeySlots],
                       int32_t timeFactor, double scale = 1.0);

// The unit direction towards a light above and behind the eye: the view direction turned
// back and raised by `rise` radians towards the view's up.
Vec3 lightFromEye(const CameraState& camera, double rise);

// Mouse input gathered between two frames.
struct MouseInput {
  int dragX = 0, dragY = 0;  // pointer travel with the left button held, in pixels (right, down)
  int wheel = 0;             // wheel notches, positive away from the user
};

// A drag across the window turns the view by this much for every pixel, both ways.
inline constexpr double kDragDegreesPerPixel = 0.25;
// Forward speed each wheel notch adds; the damping then glides it out, so a notch walks
// 8 x 0.55 / 0.45, about 10 units, at any frame rate.
inline constexpr double kWheelSpeedStep = 8.0;

// The mouse's share of a frame, applied before stepCamera: a drag turns and tilts the view
// at once (right turns right, up looks up, the pitch held within the keys' limits), a notch
// adds to the forward speed within its limit. Pure, like stepCamera.
// `scale` as for stepCamera.
CameraState steerCamera(const CameraState& camera, const MouseInput& mouse, double scale = 1.0);

// The perspective every view uses: 60 degrees vertically, near 0.1, far 10000.
inline constexpr double kFieldOfView = 60.0;
inline constexpr double kNearPlane = 0.1;
inline constexpr double kFarPlane = 10000.0;

// What the frame's projection and view are made of, as gluPerspective and gluLookAt take them.
struct Perspective {
  double fovY, aspect, zNear, zFar;  // degrees vertically; width / height (0: no perspective)
};
struct LookAt {
  double eye[3], centre[3], up[3];
};
struct CameraView {
  Perspective perspective;
  LookAt lookAt;
};

// The window's perspective for `aspect`: kFieldOfView, kNearPlane, kFarPlane.
Perspective windowPerspective(double aspect);
// Pure: the camera and the aspect ratio in, the view out. The eye is the position; it looks
// along (cos yaw, sin pitch, sin yaw), not normalised, with +Y up.
CameraView cameraView(const CameraState& camera, double aspect);
