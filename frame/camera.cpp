#include "frame/camera.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSpeedStep = 50.0 / 10.0;  // forward speed added per unit of time factor
constexpr double kSpeedLimit = 50.0;
constexpr double kSpeedDamping = 0.55;
constexpr double kYawDivisor = 20.0;  // the yaw rate gains f / 20; 1 / 20 has no exact double
constexpr double kYawLimit = 20.0;
constexpr double kYawDamping = 0.5;
constexpr double kPitchStep = 0.75 / 12.0;
constexpr double kPitchLimit = 1.5;
constexpr double kPitchDamping = 0.5;
constexpr double kClimbStep = 1.5;

// Every step reads 32-bit fields, computes in double, and stores a 32-bit float again.
float f32(double v) {
  return static_cast<float>(v);
}

}  // namespace

CameraState stepCamera(const CameraState& camera, const int32_t (&keys)[kKeySlots],
                       int32_t timeFactor, double scale) {
  const double f = timeFactor;
  const double speedStep = kSpeedStep * scale, speedLimit = kSpeedLimit * scale;
  const double climbStep = kClimbStep * scale;
  auto held = [&keys](int a, int b = -1) { return keys[a] != 0 || (b >= 0 && keys[b] != 0); };

  CameraState c = camera;
  const Vec3 old = c.position;
  Vec3 next = old;

  if (held(kKeyUp, kKeyW)) {
    c.velocity.z = f32(double(c.velocity.z) + speedStep * f);
    if (c.velocity.z > speedLimit) c.velocity.z = f32(speedLimit);
  }
  if (held(kKeyDown, kKeyS)) {
    c.velocity.z = f32(double(c.velocity.z) - speedStep * f);
    if (c.velocity.z < -speedLimit) c.velocity.z = f32(-speedLimit);
  }
  c.velocity.z = f32(double(c.velocity.z) * kSpeedDamping);
  // Movement uses the heading from before this frame's turn, and stays horizontal.
  next.x = f32(double(old.x) + std::cos(double(c.rotation.y)) * double(c.velocity.z));
  next.z = f32(double(old.z) + std::sin(double(c.rotation.y)) * double(c.velocity.z));

  if (held(kKeyLeft, kKeyA)) {
    c.velocity.y = f32(double(c.velocity.y) - f / kYawDivisor);
    if (c.velocity.y < -kYawLimit) c.velocity.y = f32(-kYawLimit);
  }
  if (held(kKeyRight, kKeyD)) {
    c.velocity.y = f32(double(c.velocity.y) + f / kYawDivisor);
    if (c.velocity.y > kYawLimit) c.velocity.y = f32(kYawLimit);
  }
  c.velocity.y = f32(double(c.velocity.y) * kYawDamping);
  c.rotation.y = f32(double(c.rotation.y) + double(c.velocity.y));

  // The pitch limits hold the angle, tested before this frame's rate is added.
  if (held(kKeyQ)) {
    c.velocity.x = f32(double(c.velocity.x) + kPitchStep * f);
    if (c.rotation.x > kPitchLimit) c.rotation.x = f32(kPitchLimit);
  }
  if (held(kKeyZ)) {
    c.velocity.x = f32(double(c.velocity.x) - kPitchStep * f);
    if (c.rotation.x < -kPitchLimit) c.rotation.x = f32(-kPitchLimit);
  }
  c.velocity.x = f32(double(c.velocity.x) * kPitchDamping);
  c.rotation.x = f32(double(c.rotation.x) + double(c.velocity.x));

  if (held(kKeyPadMinus)) next.y = f32(double(old.y) + climbStep * f);
  if (held(kKeyPadPlus)) next.y = f32(double(old.y) - climbStep * f);  // with both held, down

  c.position = next;
  return c;
}

CameraState steerCamera(const CameraState& camera, const MouseInput& mouse, double scale) {
  constexpr double kRadiansPerPixel = kDragDegreesPerPixel * 3.14159265358979323846 / 180.0;
  CameraState c = camera;
  c.rotation.y = f32(double(c.rotation.y) + kRadiansPerPixel * mouse.dragX);
  const double tilt = -kRadiansPerPixel * mouse.dragY;
  double pitch = double(c.rotation.x) + tilt;
  // A pitch already past a limit stays where it is rather than jumping back to it.
  if (tilt > 0 && pitch > kPitchLimit) pitch = std::max(kPitchLimit, double(c.rotation.x));
  if (tilt < 0 && pitch < -kPitchLimit) pitch = std::min(-kPitchLimit, double(c.rotation.x));
  c.rotation.x = f32(pitch);
  const double speed = double(c.velocity.z) + kWheelSpeedStep * scale * mouse.wheel;
  c.velocity.z = f32(std::clamp(speed, -kSpeedLimit * scale, kSpeedLimit * scale));
  return c;
}

Vec3 lightFromEye(const CameraState& c, double rise) {
  // The same view basis gluLookAt builds: forward f, side s = f x up, up u = s x f.
  const double fx = std::cos(double(c.rotation.y)), fy = std::sin(double(c.rotation.x)),
               fz = std::sin(double(c.rotation.y));
  const double fl = std::sqrt(fx * fx + fy * fy + fz * fz);
  const double f[3] = {fx / fl, fy / fl, fz / fl};
  const double sl = std::sqrt(f[2] * f[2] + f[0] * f[0]);
  const double s[3] = {-f[2] / sl, 0.0, f[0] / sl};
  const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2],
                       s[0] * f[1] - s[1] * f[0]};
  const double back = std::cos(rise), up = std::sin(rise);
  return {f32(up * u[0] - back * f[0]), f32(up * u[1] - back * f[1]), f32(up * u[2] - back * f[2])};
}

Perspective windowPerspective(double aspect) {
  return {kFieldOfView, aspect, kNearPlane, kFarPlane};
}

CameraView cameraView(const CameraState& c, double aspect) {
  const double ex = c.position.x, ey = c.position.y, ez = c.position.z;
  return {windowPerspective(aspect),
          {{ex, ey, ez},
           {ex + std::cos(double(c.rotation.y)), ey + std::sin(double(c.rotation.x)),
            ez + std::sin(double(c.rotation.y))},
           {0.0, 1.0, 0.0}}};
}
