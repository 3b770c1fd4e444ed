// The model camera: a turntable orbit about the model, the framing it starts from, and the
// planes and speeds that follow the model's size. Pure, like the walk: values in, values out.
#pragma once

#include <cstdint>

#include "frame/camera.h"
#include "frame/view_matrix.h"
#include "scene/types.h"

// The sphere around a model: centred on its box, through its farthest vertex.
struct BoundingSphere {
  Vec3d centre{0, 0, 0};
  double radius = 0.0;
  bool empty = true;  // no finite vertex
};

// The sphere around `count` vertices; vertices with a coordinate that is not a number are
// left out. A single point gets a radius of 1 so there is something to frame.
BoundingSphere boundingSphere(const Vec3* vertices, int64_t count);

struct OrbitState {
  Vec3d target{0, 0, 0};  // the point turned about: the model's centre until a pan moves it
  double yaw = 0.0;       // radians about +Y; 0 sees the model from +Z, growing moves the eye to +X
  double pitch = 0.0;     // radians; positive sees it from above
  double distance = 1.0;  // eye to target
};

// The framed start: the sphere fills this share of the smaller side of the view...
inline constexpr double kFrameShare = 0.75;
// ...seen from the model's front (+Z) and this far above it (20 degrees).
inline constexpr double kFramePitch = 0.3490658503988659;
// The pitch stops this short of straight down or straight up, where the turntable flips.
inline constexpr double kOrbitPitchLimit = 1.5;
// A wheel notch towards the model keeps this share of the distance; away divides by it.
inline constexpr double kDollyStep = 0.85;
// The eye comes no nearer the target than this share of the model's radius.
inline constexpr double kNearestShare = 0.02;
// Nor goes farther than this many radii: past it the model is a dot.
inline constexpr double kFarthestRadii = 1000.0;

// The start view of a model in a view of `aspect` (width / height).
OrbitState frameModel(const BoundingSphere& sphere, double aspect);

// Mouse input for the orbit, gathered between two frames.
struct OrbitInput {
  int turnX = 0, turnY = 0;  // left-drag travel in pixels (right, down)
  int panX = 0, panY = 0;    // shift-drag or middle-drag travel in pixels (right, down)
  int wheel = 0;             // notches, positive away from the user (towards the model)
};

// One frame of orbit motion: a drag to the right turns the model to the right and a drag down
// tips its top towards the eye, both by kDragDegreesPerPixel as the walk turns; a pan moves
// the target so the model follows the pointer; the wheel dollies in proportion to the
// distance. `radius` is the model's; `viewportHeight` in pixels.
OrbitState steerOrbit(const OrbitState& orbit, const OrbitInput& input, double radius,
                      int viewportHeight);

// Where the eye of an orbit stands.
Vec3d orbitEye(const OrbitState& orbit);

// Near and far planes that hold the whole sphere seen from `eye`.
void modelPlanes(Vec3d eye, const BoundingSphere& sphere, double& zNear, double& zFar);

// The perspective (kFieldOfView) and view of an orbit, planes from the sphere.
CameraView orbitView(const OrbitState& orbit, double aspect, const BoundingSphere& sphere);

// The same for the walk about a model: the walk's view with planes from the sphere.
CameraView modelWalkView(const CameraState& camera, double aspect, const BoundingSphere& sphere);

// The matrices gluPerspective and gluLookAt build from `view`.
ViewMatrices viewMatrices(const CameraView& view);

// How far to the left of the eye the orbit's light stands (30 degrees).
inline constexpr double kLightAside = 0.5235987755982988;
// The unit direction towards a light above, behind and to the left of the orbit's eye.
Vec3 lightFromOrbit(const OrbitState& orbit, double rise);

// The walk that stands at the orbit's eye looking the same way (as far as the walk can look
// up or down), at rest.
CameraState walkFromOrbit(const OrbitState& orbit);

// The orbit about `target` from where the walk stands.
OrbitState orbitFromWalk(const CameraState& camera, Vec3d target, double radius);

// The walk's speed scale for a model of this radius: held Up crosses the model in about
// kCrossingSeconds.
inline constexpr double kCrossingSeconds = 2.0;
double walkScaleForRadius(double radius);

// Pixels a point of a point cloud is drawn with: larger when there are few, so a cloud
// framed in a view `viewportHeight` high reads as a shape.
float pointSizeFor(int viewportHeight, int64_t points);
