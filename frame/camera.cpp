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

namespace {

void normalize(float (&v)[3]) {
  const float length = static_cast<float>(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
  if (length == 0.0f) return;
  for (float& c : v) c /= length;
}

void cross(const float (&a)[3], const float (&b)[3], float (&out)[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

PerspectiveMatrix windowPerspective(double aspect) {
  constexpr double kPi = 3.14159265358979323846;
  PerspectiveMatrix p;
  const double radians = kFieldOfView / 2 * kPi / 180;
  const double depth = kFarPlane - kNearPlane;
  const double sine = std::sin(radians);
  if (depth == 0 || sine == 0 || aspect == 0) return p;
  const double cotangent = std::cos(radians) / sine;
  p.valid = true;
  p.m[0] = cotangent / aspect;
  p.m[5] = cotangent;
  p.m[10] = -(kFarPlane + kNearPlane) / depth;
  p.m[11] = -1;
  p.m[14] = -2 * kNearPlane * kFarPlane / depth;
  return p;
}

CameraMatrices cameraMatrices(const CameraState& c, double aspect) {
  CameraMatrices out;
  out.perspective = windowPerspective(aspect);
  const double ex = c.position.x, ey = c.position.y, ez = c.position.z;
  // The view direction is deliberately not normalised before this, as it is handed over.
  const double cx = ex + std::cos(double(c.rotation.y)), cy = ey + std::sin(double(c.rotation.x)),
               cz = ez + std::sin(double(c.rotation.y));
  float forward[3] = {float(cx - ex), float(cy - ey), float(cz - ez)};
  float up[3] = {0.0f, 1.0f, 0.0f};
  float side[3];
  normalize(forward);
  cross(forward, up, side);
  normalize(side);
  cross(side, forward, up);
  float* m = out.turn;
  m[15] = 1.0f;
  for (int row = 0; row < 3; ++row) {
    m[row * 4 + 0] = side[row];
    m[row * 4 + 1] = up[row];
    m[row * 4 + 2] = -forward[row];
  }
  out.shift[0] = -ex, out.shift[1] = -ey, out.shift[2] = -ez;
  return out;
}
