#include "frame/orbit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "frame/timing.h"
#include "platform/cores.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadiansPerPixel = kDragDegreesPerPixel * kPi / 180.0;
// The planes stand this share beyond the sphere, so its outermost faces are never clipped.
constexpr double kPlaneMargin = 0.02;
// The near plane stays at least this share of the far one: the depth buffer's precision.
constexpr double kNearOfFar = 1e-4;
// Held Up's settled speed at scale 1, in units a second: 50 f / 10 x 0.55 / 0.45 a frame,
// with f the frame interval in 10-ms units.
// A model's sphere is found by this many threads at most, and by one below this many vertices:
// three million vertices took one thread 11 ms, most of the first frame's work before drawing.
constexpr int kMaxSphereParts = 8;
constexpr int64_t kMinSphereParallelVertices = 200'000;
constexpr double kWalkUnitsPerSecond = 5.0 * 0.55 / 0.45 * 1000.0 / kTimeUnitMs;

bool finite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

double length(Vec3d v) {
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

Vec3d minus(Vec3d a, Vec3d b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// The half-angle of the view's smaller side.
double smallerHalfAngle(double aspect) {
  const double half = kFieldOfView * kPi / 360.0;
  return aspect >= 1.0 || !(aspect > 0.0) ? half : std::atan(std::tan(half) * aspect);
}

// The box around the finite vertices of [first, last).
struct Box {
  Vec3d lo{0, 0, 0}, hi{0, 0, 0};
  bool empty = true;
};

Box boxOf(const Vec3* vertices, int64_t first, int64_t last) {
  Box b;
  for (int64_t i = first; i < last; ++i) {
    const Vec3& v = vertices[i];
    if (!finite(v)) continue;
    if (b.empty) {
      b.lo = b.hi = {v.x, v.y, v.z};
      b.empty = false;
    }
    b.lo = {std::min<double>(b.lo.x, v.x), std::min<double>(b.lo.y, v.y),
            std::min<double>(b.lo.z, v.z)};
    b.hi = {std::max<double>(b.hi.x, v.x), std::max<double>(b.hi.y, v.y),
            std::max<double>(b.hi.z, v.z)};
  }
  return b;
}

Box merged(const Box& a, const Box& b) {
  if (a.empty) return b;
  if (b.empty) return a;
  Box m;
  m.empty = false;
  m.lo = {std::min(a.lo.x, b.lo.x), std::min(a.lo.y, b.lo.y), std::min(a.lo.z, b.lo.z)};
  m.hi = {std::max(a.hi.x, b.hi.x), std::max(a.hi.y, b.hi.y), std::max(a.hi.z, b.hi.z)};
  return m;
}

// The squared distance from `centre` of the farthest finite vertex of [first, last).
double farthestFrom(Vec3d centre, const Vec3* vertices, int64_t first, int64_t last) {
  double farthest = 0.0;
  for (int64_t i = first; i < last; ++i) {
    const Vec3& v = vertices[i];
    if (!finite(v)) continue;
    const Vec3d d = minus({v.x, v.y, v.z}, centre);
    farthest = std::max(farthest, d.x * d.x + d.y * d.y + d.z * d.z);
  }
  return farthest;
}

}  // namespace

BoundingSphere boundingSphere(const Vec3* vertices, int64_t count) {
  // Each part's box and farthest vertex, then theirs: a minimum, maximum or farthest is the
  // same in any order, so the sphere is the one a single pass finds.
  const int parts =
      count < kMinSphereParallelVertices ? 1 : std::min(platform::usableCores(), kMaxSphereParts);
  const auto first = [&](int part) { return platform::partStart(count, parts, part); };
  std::vector<Box> boxes(parts);
  platform::runParts(
      parts, [&](int part) { boxes[part] = boxOf(vertices, first(part), first(part + 1)); });
  Box box;
  for (const Box& b : boxes) box = merged(box, b);
  BoundingSphere s;
  if (box.empty) return s;
  s.empty = false;
  s.centre = {(box.lo.x + box.hi.x) / 2, (box.lo.y + box.hi.y) / 2, (box.lo.z + box.hi.z) / 2};
  std::vector<double> farthest(parts, 0.0);
  platform::runParts(parts, [&](int part) {
    farthest[part] = farthestFrom(s.centre, vertices, first(part), first(part + 1));
  });
  const double most = *std::max_element(farthest.begin(), farthest.end());
  s.radius = most > 0.0 ? std::sqrt(most) : 1.0;
  return s;
}

OrbitState frameModel(const BoundingSphere& sphere, double aspect) {
  // The sphere seen under the angle whose tangent is the share of the side's.
  const double seen = std::atan(kFrameShare * std::tan(smallerHalfAngle(aspect)));
  OrbitState o;
  o.target = sphere.centre;
  o.pitch = kFramePitch;
  o.distance = (sphere.radius > 0.0 ? sphere.radius : 1.0) / std::sin(seen);
  return o;
}

OrbitState steerOrbit(const OrbitState& orbit, const OrbitInput& input, double radius,
                      int viewportHeight) {
  OrbitState o = orbit;
  o.yaw -= kRadiansPerPixel * input.turnX;
  o.pitch =
      std::clamp(o.pitch + kRadiansPerPixel * input.turnY, -kOrbitPitchLimit, kOrbitPitchLimit);
  if (input.panX != 0 || input.panY != 0) {
    // World units a pixel covers at the target's distance: the model follows the pointer.
    const double perPixel =
        2.0 * o.distance * std::tan(kFieldOfView * kPi / 360.0) / std::max(1, viewportHeight);
    const double sy = std::sin(o.yaw), cy = std::cos(o.yaw);
    const double sp = std::sin(o.pitch), cp = std::cos(o.pitch);
    const Vec3d side{cy, 0.0, -sy};          // the view's right
    const Vec3d up{-sp * sy, cp, -sp * cy};  // the view's up
    const double right = -perPixel * input.panX, down = perPixel * input.panY;
    o.target = {o.target.x + side.x * right + up.x * down,
                o.target.y + side.y * right + up.y * down,
                o.target.z + side.z * right + up.z * down};
  }
  if (input.wheel != 0) {
    const double r = radius > 0.0 ? radius : 1.0;
    o.distance = std::clamp(o.distance * std::pow(kDollyStep, input.wheel), kNearestShare * r,
                            kFarthestRadii * r);
  }
  return o;
}

Vec3d orbitEye(const OrbitState& o) {
  const double cp = std::cos(o.pitch);
  return {o.target.x + o.distance * cp * std::sin(o.yaw),
          o.target.y + o.distance * std::sin(o.pitch),
          o.target.z + o.distance * cp * std::cos(o.yaw)};
}

void modelPlanes(Vec3d eye, const BoundingSphere& sphere, double& zNear, double& zFar) {
  const double toCentre = length(minus(eye, sphere.centre));
  zFar = (toCentre + sphere.radius) * (1.0 + kPlaneMargin);
  zNear = std::max((toCentre - sphere.radius) * (1.0 - kPlaneMargin), zFar * kNearOfFar);
}

CameraView orbitView(const OrbitState& orbit, double aspect, const BoundingSphere& sphere) {
  const Vec3d eye = orbitEye(orbit);
  CameraView v{};
  v.perspective = {kFieldOfView, aspect, 0.0, 0.0};
  modelPlanes(eye, sphere, v.perspective.zNear, v.perspective.zFar);
  // Up is the view's own up, so the view stays defined looking straight down.
  const double sp = std::sin(orbit.pitch), cp = std::cos(orbit.pitch);
  v.lookAt = {{eye.x, eye.y, eye.z},
              {orbit.target.x, orbit.target.y, orbit.target.z},
              {-sp * std::sin(orbit.yaw), cp, -sp * std::cos(orbit.yaw)}};
  return v;
}

CameraView modelWalkView(const CameraState& c, double aspect, const BoundingSphere& sphere) {
  CameraView v = cameraView(c, aspect);
  const Vec3d eye{v.lookAt.eye[0], v.lookAt.eye[1], v.lookAt.eye[2]};
  modelPlanes(eye, sphere, v.perspective.zNear, v.perspective.zFar);
  return v;
}

ViewMatrices viewMatrices(const CameraView& v) {
  const LookAt& l = v.lookAt;
  return {perspectiveMatrix(v.perspective.fovY, v.perspective.aspect, v.perspective.zNear,
                            v.perspective.zFar),
          lookAtMatrix({l.eye[0], l.eye[1], l.eye[2]}, {l.centre[0], l.centre[1], l.centre[2]},
                       {l.up[0], l.up[1], l.up[2]})};
}

Vec3 lightFromOrbit(const OrbitState& o, double rise) {
  // Towards the eye is back along the view; the view's up raises it, its left moves it over
  // the viewer's shoulder so that faces turned different ways differ in brightness.
  const double sp = std::sin(o.pitch), cp = std::cos(o.pitch);
  const double sy = std::sin(o.yaw), cy = std::cos(o.yaw);
  const Vec3d back{cp * sy, sp, cp * cy};
  const Vec3d up{-sp * sy, cp, -sp * cy};
  const Vec3d left{-cy, 0.0, sy};
  const double b = std::cos(rise) * std::cos(kLightAside), u = std::sin(rise);
  const double l = std::cos(rise) * std::sin(kLightAside);
  return {static_cast<float>(b * back.x + u * up.x + l * left.x),
          static_cast<float>(b * back.y + u * up.y + l * left.y),
          static_cast<float>(b * back.z + u * up.z + l * left.z)};
}

CameraState walkFromOrbit(const OrbitState& o) {
  const Vec3d eye = orbitEye(o);
  CameraState c{};
  c.position = {static_cast<float>(eye.x), static_cast<float>(eye.y), static_cast<float>(eye.z)};
  // The walk's heading (cos yaw, sin yaw) along the orbit's view (-sin yaw, -cos yaw).
  c.rotation.y = static_cast<float>(std::atan2(-std::cos(o.yaw), -std::sin(o.yaw)));
  // The walk's view rises by sin pitch over a horizontal step of 1.
  c.rotation.x = static_cast<float>(std::asin(std::clamp(-std::tan(o.pitch), -1.0, 1.0)));
  c.height = c.position.y;
  return c;
}

OrbitState orbitFromWalk(const CameraState& c, Vec3d target, double radius) {
  const Vec3d v = minus({c.position.x, c.position.y, c.position.z}, target);
  const double r = radius > 0.0 ? radius : 1.0;
  OrbitState o;
  o.target = target;
  const double d = length(v);
  if (!(d > kNearestShare * r)) {
    o.distance = kNearestShare * r;
    return o;
  }
  o.distance = std::min(d, kFarthestRadii * r);
  o.yaw = std::atan2(v.x, v.z);
  o.pitch = std::clamp(std::asin(v.y / d), -kOrbitPitchLimit, kOrbitPitchLimit);
  return o;
}

double walkScaleForRadius(double radius) {
  return radius > 0.0 ? 2.0 * radius / (kCrossingSeconds * kWalkUnitsPerSecond) : 1.0;
}

float pointSizeFor(int viewportHeight, int64_t points) {
  constexpr float kSmallest = 2.0f, kLargest = 6.0f;
  if (points <= 0) return kSmallest;
  // About as many points across the framed model as fit the pixels it covers.
  const double across = kFrameShare * viewportHeight / std::sqrt(double(points));
  return static_cast<float>(std::clamp(across, double(kSmallest), double(kLargest)));
}
