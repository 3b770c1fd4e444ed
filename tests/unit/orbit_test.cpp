/*
 * Checks the camera geometry around a model by working out where points land on screen instead of
 * comparing stored matrices. Most tests follow one path: a bounding sphere gives a framed orbit
 * state, input steers that state, and a view built from it goes through land() to give device
 * coordinates. Expected values come from closed formulas or from the tuning constants of the
 * header, so retuning a constant usually moves the expectation with it. The remaining tests cover
 * the handover between orbit and walk, walking speed, the light, point sizes and the two matrix
 * builders.
 */
#include "frame/orbit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Where a world point lands in normalised device coordinates, and whether it is in front.
struct Landing {
  // Says where the point appears only when inFront is true: dividing by a negative w mirrors a
  // point behind the eye, and it can still fall inside the visible range.
  Vec3d ndc;
  bool inFront;
};

Landing land(const CameraView& view, Vec3d p) {
  const ViewMatrices v = viewMatrices(view);
  const Matrix4 m = multiply(v.projection, v.view);
  // Matrices are stored column by column, so elements 3, 7, 11 and 15 form the bottom row, and
  // this is the clip-space w before the division. Its sign has to be taken here because the
  // divided result no longer shows it.
  const double w = m.m[3] * p.x + m.m[7] * p.y + m.m[11] * p.z + m.m[15];
  return {transformPoint(m, p), w > 0};
}

BoundingSphere sphereAt(Vec3d centre, double radius) {
  BoundingSphere s;
  s.centre = centre;
  s.radius = radius;
  s.empty = false;
  return s;
}

TEST(BoundingSphere, CentredOnTheBoxThroughTheFarthestVertex) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::string name;
    std::vector<Vec3> vertices;
    bool empty;
    Vec3d centre;
    double radius;
  };
  // The centre is the middle of the box, not the mean of the vertices, and the radius reaches the
  // farthest vertex, not the box's corner. In the second case the box spans 4 by 1, so the centre
  // is (2, 0.5, 0). The vertex (0, 0, 0) is the farthest, at 2² + 0.5² = 4.25 squared, while (2,
  // 1, 0) is only 0.5 away. Coinciding points get radius 1 instead of 0, and only input with
  // nothing finite counts as empty.
  const Case cases[] = {
      {"a box's corners", {{-1, -2, -3}, {3, 2, 1}}, false, {1, 0, -1}, std::sqrt(12.0)},
      {"a point off the box's diagonal",
       {{0, 0, 0}, {4, 0, 0}, {2, 1, 0}},
       false,
       {2, 0.5, 0},
       std::sqrt(4.25)},
      {"a coordinate that is not a number is left out",
       {{nan, 0, 0}, {1, 1, 1}, {-1, -1, -1}},
       false,
       {0, 0, 0},
       std::sqrt(3.0)},
      {"a single point gets radius 1", {{5, 6, 7}, {5, 6, 7}}, false, {5, 6, 7}, 1.0},
      {"nothing finite", {{nan, nan, nan}}, true, {0, 0, 0}, 0.0},
      {"far from the origin",
       {{1e6f, 1e6f, 1e6f}, {1e6f + 2, 1e6f, 1e6f}},
       false,
       {1e6 + 1, 1e6, 1e6},
       1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BoundingSphere s = boundingSphere(c.vertices.data(), int64_t(c.vertices.size()));
    EXPECT_EQ(s.empty, c.empty);
    EXPECT_DOUBLE_EQ(s.centre.x, c.centre.x);
    EXPECT_DOUBLE_EQ(s.centre.y, c.centre.y);
    EXPECT_DOUBLE_EQ(s.centre.z, c.centre.z);
    EXPECT_DOUBLE_EQ(s.radius, c.radius);
  }
}

// A large model's sphere is found in parts at once; the parts' boxes and farthest vertices must
// come together as one pass would have them, wherever the extremes and the gaps fall.
TEST(BoundingSphere, OfALargeModelIsTheSameWhereverItsExtremesAndGapsLie) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const int64_t n = 1'000'000;
  struct Case {
    std::string name;
    int64_t nanRun;     // vertices from the start that are not numbers
    int64_t low, high;  // where the box's lowest and highest points are
    int64_t far;        // where the farthest vertex is, inside the box
  };
  // The indices low, low + 1, high - 1, high and far must all differ within a case, or a later
  // write below would erase an extreme and change the expected box. In the second case the run
  // fills 0 to 333332, far is 333333 and low is 333338.
  const Case cases[] = {
      {"extremes at the two ends", 0, 0, n - 1, n / 2},
      {"the first third not numbers, the farthest vertex just after", n / 3, n / 3 + 5, n - 1,
       n / 3},
      {"the farthest vertex last", 0, n / 5, n / 4, n - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The box [9, 11] x [19, 21] x {30}, each side's ends on vertices of their own, and a vertex
    // towards its corner: farther from the centre (10, 20, 30) than any side's end.
    std::vector<Vec3> v(n, Vec3{10, 20, 30});
    // The run is written before the special vertices so that it cannot overwrite one of them.
    for (int64_t i = 0; i < c.nanRun; ++i) v[i] = {nan, 0, 0};
    v[c.low] = {9, 20, 30};
    v[c.low + 1] = {10, 19, 30};
    v[c.high] = {11, 20, 30};
    v[c.high - 1] = {10, 21, 30};
    v[c.far] = {10.75f, 20.75f, 30};
    const BoundingSphere s = boundingSphere(v.data(), n);
    EXPECT_FALSE(s.empty);
    EXPECT_DOUBLE_EQ(s.centre.x, 10.0);
    EXPECT_DOUBLE_EQ(s.centre.y, 20.0);
    EXPECT_DOUBLE_EQ(s.centre.z, 30.0);
    // The far vertex is 0.75 off the centre on two axes, so its squared distance is 0.5625 +
    // 0.5625 = 1.125, against 1 for the vertices that set the box's sides. A radius of 1 would
    // mean that vertex was missed.
    EXPECT_DOUBLE_EQ(s.radius, std::sqrt(1.125));
  }
  const std::vector<Vec3> none(n, Vec3{nan, nan, nan});
  EXPECT_TRUE(boundingSphere(none.data(), n).empty);
}

// The sphere's outline seen from the eye, as a share of the smaller side's half-size.
double outlineShare(const OrbitState& o, const BoundingSphere& s, double aspect) {
  // The field of view is the full vertical angle in degrees, so dividing by 360 instead of 180
  // gives half of it in radians.
  const double half = kFieldOfView * kPi / 360.0;
  // In a window taller than wide the width is the smaller side, and its half-size is the vertical
  // one times the aspect: at 0.5, half as much.
  const double side = aspect >= 1 ? std::tan(half) : std::tan(half) * aspect;
  // The lines of sight that graze a sphere make an angle of asin(radius / distance) with its
  // centre line. Using atan would measure the disc through the centre, which looks smaller than
  // the real outline.
  return std::tan(std::asin(s.radius / o.distance)) / side;
}

TEST(Framing, TheSphereFillsThreeQuartersOfTheSmallerSideCentredFromTheFrontAbove) {
  struct Case {
    std::string name;
    BoundingSphere sphere;
    double aspect;
  };
  // The radii run from 1e-5 to 1e6, so a fixed distance or margin anywhere in the framing would
  // fail at one end.
  const Case cases[] = {
      {"unit sphere, 4:3", sphereAt({0, 0, 0}, 1), 4.0 / 3.0},
      {"tall window", sphereAt({0, 0, 0}, 1), 0.5},
      {"square window", sphereAt({2, -3, 4}, 10), 1.0},
      {"tiny model", sphereAt({0.001, 0, 0}, 1e-5), 1.6},
      {"huge model far away", sphereAt({1e7, 5e6, -1e7}, 1e6), 1.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OrbitState o = frameModel(c.sphere, c.aspect);
    EXPECT_NEAR(outlineShare(o, c.sphere, c.aspect), kFrameShare, 1e-9);
    const CameraView v = orbitView(o, c.aspect, c.sphere);
    const Landing centre = land(v, c.sphere.centre);
    EXPECT_TRUE(centre.inFront);
    EXPECT_NEAR(centre.ndc.x, 0.0, 1e-6);
    EXPECT_NEAR(centre.ndc.y, 0.0, 1e-6);
    // From the front (+Z) and above, not from the side.
    const Vec3d eye = orbitEye(o);
    EXPECT_DOUBLE_EQ(eye.x, c.sphere.centre.x);
    EXPECT_GT(eye.z, c.sphere.centre.z);
    EXPECT_GT(eye.y, c.sphere.centre.y);
    EXPECT_DOUBLE_EQ(o.pitch, kFramePitch);
  }
}

TEST(Framing, NothingOfTheSphereIsClippedAtTheStartOrWhileOrbiting) {
  const BoundingSphere s = sphereAt({100, 200, 300}, 50);
  OrbitState o = frameModel(s, 1.5);
  for (int step = 0; step < 8; ++step) {
    SCOPED_TRACE(step);
    const Vec3d eye = orbitEye(o);
    double zNear = 0, zFar = 0;
    // The planes depend on the eye and must be worked out again for each position. The strict
    // comparisons below demand some room between each plane and the sphere, so rounding cannot cut
    // into its surface.
    modelPlanes(eye, s, zNear, zFar);
    const double d = std::sqrt((eye.x - s.centre.x) * (eye.x - s.centre.x) +
                               (eye.y - s.centre.y) * (eye.y - s.centre.y) +
                               (eye.z - s.centre.z) * (eye.z - s.centre.z));
    EXPECT_GT(zNear, 0.0);
    EXPECT_LT(zNear, d - s.radius);
    EXPECT_GT(zFar, d + s.radius);
    // The sphere's nearest and farthest points along the view stay within the depth range.
    const CameraView v = orbitView(o, 1.5, s);
    const Vec3d toEye{(eye.x - s.centre.x) / d, (eye.y - s.centre.y) / d, (eye.z - s.centre.z) / d};
    // 1.0 picks the point of the sphere nearest the eye and -1.0 the one opposite, which are the
    // two extremes of depth.
    for (const double side : {1.0, -1.0}) {
      const Landing p =
          land(v, {s.centre.x + side * s.radius * toEye.x, s.centre.y + side * s.radius * toEye.y,
                   s.centre.z + side * s.radius * toEye.z});
      EXPECT_GT(p.ndc.z, -1.0);
      EXPECT_LT(p.ndc.z, 1.0);
    }
    OrbitInput turn;
    turn.turnX = 90;
    turn.turnY = 37;
    o = steerOrbit(o, turn, s.radius, 480);
  }
}

TEST(OrbitSteer, DragsTurnTheModelAndThePitchStopsShortOfThePoles) {
  const double perPixel = kDragDegreesPerPixel * kPi / 180.0;
  struct Case {
    std::string name;
    int turnX, turnY;
    double yaw, pitch;  // from yaw 0, pitch kFramePitch
  };
  // Yaw falls as the pointer goes right, and pitch grows as it goes down. Both are in radians,
  // hence perPixel. The two huge drags must end exactly on the limit, which is the same size above
  // and below.
  const Case cases[] = {
      {"right turns the model right: the eye goes to -X", 100, 0, -100 * perPixel, kFramePitch},
      {"left", -40, 0, 40 * perPixel, kFramePitch},
      {"down shows more of the top", 0, 20, 0.0, kFramePitch + 20 * perPixel},
      {"up shows less of it", 0, -20, 0.0, kFramePitch - 20 * perPixel},
      {"far down stops short of straight down", 0, 100000, 0.0, kOrbitPitchLimit},
      {"far up stops short of straight up", 0, -100000, 0.0, -kOrbitPitchLimit},
  };
  OrbitState start;
  start.pitch = kFramePitch;
  start.distance = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OrbitInput in;
    in.turnX = c.turnX;
    in.turnY = c.turnY;
    const OrbitState o = steerOrbit(start, in, 1.0, 480);
    EXPECT_DOUBLE_EQ(o.yaw, c.yaw);
    EXPECT_DOUBLE_EQ(o.pitch, c.pitch);
    EXPECT_EQ(o.distance, start.distance);
  }
  // Turning right shows the model's right side: its +X face turns towards the eye.
  OrbitInput right;
  // A quarter turn to the right brings the eye to about -5 · cos(kFramePitch) on x, so the bound
  // of -4 leaves room for the pitch.
  right.turnX = 360;  // 90 degrees
  const Vec3d eye = orbitEye(steerOrbit(start, right, 1.0, 480));
  EXPECT_LT(eye.x, -4.0);
}

TEST(OrbitSteer, TheWheelDolliesInProportionAndNeverThroughTheCentre) {
  OrbitState start;
  start.distance = 10;
  struct Case {
    int wheel;
    double distance;
  };
  const double radius = 2.0;
  // Each notch towards the model multiplies the distance by kDollyStep and each notch away divides
  // by it, so equal numbers of both cancel out. The two limits scale with the radius, and 1000
  // notches either way must stop exactly on them.
  const Case cases[] = {
      {1, 10 * kDollyStep},           {2, 10 * kDollyStep * kDollyStep}, {-1, 10 / kDollyStep},
      {1000, kNearestShare * radius}, {-1000, kFarthestRadii * radius},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wheel);
    OrbitInput in;
    in.wheel = c.wheel;
    const OrbitState o = steerOrbit(start, in, radius, 480);
    EXPECT_NEAR(o.distance, c.distance, 1e-12 * c.distance);
    EXPECT_GT(o.distance, 0.0);
  }
  // Notch by notch towards the model: the eye stays on its side of the centre.
  OrbitState o = start;
  // Taken singly, the notches start again from the stored distance each time, so the limit has to
  // hold after every step and not just for one large jump.
  for (int i = 0; i < 200; ++i) {
    OrbitInput in;
    in.wheel = 1;
    o = steerOrbit(o, in, radius, 480);
    EXPECT_GE(o.distance, kNearestShare * radius);
  }
  EXPECT_GT(orbitEye(o).z, 0.0);
}

TEST(OrbitSteer, APanMovesTheModelWithThePointer) {
  const BoundingSphere s = sphereAt({3, 4, 5}, 2);
  const int width = 640, height = 480;
  const double aspect = double(width) / height;
  struct Case {
    int panX, panY;
    double yaw, pitch;
  };
  // The last case has both yaw and pitch turned, so a pan along the world's axes instead of the
  // camera's would miss the expected spot.
  const Case cases[] = {{50, 0, 0, kFramePitch}, {0, -30, 0, kFramePitch}, {-70, 25, 1.1, -0.4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panX * 1000 + c.panY);
    OrbitState o = frameModel(s, aspect);
    o.yaw = c.yaw;
    o.pitch = c.pitch;
    OrbitInput in;
    in.panX = c.panX;
    in.panY = c.panY;
    // The height alone is enough to scale a pan: pixels are square, so one covers the same length
    // across as down at the target's depth.
    const OrbitState moved = steerOrbit(o, in, s.radius, height);
    EXPECT_DOUBLE_EQ(moved.distance, o.distance);
    const Landing centre = land(orbitView(moved, aspect, s), s.centre);
    // Pixels right and down are NDC right and up.
    EXPECT_NEAR(centre.ndc.x, 2.0 * c.panX / width, 1e-9);
    // Device coordinates span 2 across each side and y points up, while pixel rows count down. A
    // pan of -30 in a height of 480 therefore moves the centre by +0.125, and 50 in a width of 640
    // moves it by 0.15625.
    EXPECT_NEAR(centre.ndc.y, -2.0 * c.panY / height, 1e-9);
  }
}

TEST(OrbitSteer, AHalfTurnKeepsTheModelInViewWhereTheWalkLooksAway) {
  const BoundingSphere s = sphereAt({0, 0, 0}, 1);
  const double aspect = 4.0 / 3.0;
  const OrbitState framed = frameModel(s, aspect);
  // The conversion drops any fraction of a pixel, so the turn may fall slightly short of 180
  // degrees. The checks below allow for that, as they don't need an exact half turn.
  const int halfTurn = int(180.0 / kDragDegreesPerPixel);

  OrbitInput turn;
  turn.turnX = halfTurn;
  const OrbitState orbited = steerOrbit(framed, turn, s.radius, 480);
  const Landing seen = land(orbitView(orbited, aspect, s), s.centre);
  EXPECT_TRUE(seen.inFront);
  EXPECT_NEAR(seen.ndc.x, 0.0, 1e-9);
  EXPECT_NEAR(seen.ndc.y, 0.0, 1e-9);
  EXPECT_LT(orbitEye(orbited).z, 0.0);  // seen from behind now

  // The same number of pixels turns the walking camera on the spot instead of around the model,
  // which leaves the centre behind it. Only the side is checked, since coordinates behind the eye
  // mean nothing.
  MouseInput drag;
  drag.dragX = halfTurn;
  const CameraState walk = steerCamera(walkFromOrbit(framed), drag);
  EXPECT_FALSE(land(modelWalkView(walk, aspect, s), s.centre).inFront);
}

TEST(OrbitWalk, TheWalkTakesOverTheOrbitsViewAndGivesItBack) {
  const BoundingSphere s = sphereAt({10, -2, 7}, 3);
  for (const double yaw : {0.0, 0.7, -2.5, 3.0}) {
    for (const double pitch : {kFramePitch, -0.5, 0.0}) {
      SCOPED_TRACE(yaw * 100 + pitch);
      OrbitState o = frameModel(s, 1.0);
      o.yaw = yaw;
      o.pitch = pitch;
      const CameraState walk = walkFromOrbit(o);
      const Landing centre = land(modelWalkView(walk, 1.0, s), s.centre);
      EXPECT_TRUE(centre.inFront);
      EXPECT_NEAR(centre.ndc.x, 0.0, 1e-5);
      EXPECT_NEAR(centre.ndc.y, 0.0, 1e-5);
      EXPECT_EQ(walk.velocity.z, 0.0f);
      const OrbitState back = orbitFromWalk(walk, s.centre, s.radius);
      EXPECT_NEAR(back.distance, o.distance, 1e-5);
      // Angles a full turn apart are the same direction, so the difference is folded into -π to π
      // before comparing. A yaw of 3.0 returned as about -3.283 differs by 2π and counts as equal.
      EXPECT_NEAR(std::remainder(back.yaw - yaw, 2 * kPi), 0.0, 1e-6);
      EXPECT_NEAR(back.pitch, pitch, 1e-6);
    }
  }
  // A walk standing on the target cannot orbit about it from nowhere: it backs off.
  CameraState onTarget{};
  onTarget.position = {10, -2, 7};
  // With the eye exactly on the target there would be no direction to look along, so the distance
  // must come out above zero.
  EXPECT_GT(orbitFromWalk(onTarget, s.centre, s.radius).distance, 0.0);
}

TEST(WalkScale, HeldUpCrossesAModelInAboutTwoSeconds) {
  int32_t keys[kKeySlots] = {};
  keys[kKeyUp] = 1;
  for (const double radius : {0.01, 1.0, 32.0, 5000.0}) {
    for (const int32_t f : {1, 2, 4}) {  // frames of 10, 20, 40 ms
      SCOPED_TRACE(radius * 10 + f);
      CameraState c{};
      // Frame count times frame length stays the same: for a crossing of 2 seconds that is 200,
      // 100 or 50 frames. The distance covered may therefore not depend on the frame rate.
      const int frames = int(kCrossingSeconds * 100 / f);
      for (int i = 0; i < frames; ++i) c = stepCamera(c, keys, f, walkScaleForRadius(radius));
      // Divides by the diameter, so 1.0 means the model was crossed once, whatever its size, with
      // 5 percent allowed either way.
      EXPECT_NEAR(c.position.x / (2 * radius), 1.0, 0.05);
    }
  }
  // A model without extent gets the plain scale of 1; a scale of 0 would leave the walk unable to
  // move.
  EXPECT_EQ(walkScaleForRadius(0.0), 1.0);
}

TEST(OrbitLight, TheLightComesFromBehindAndAboveTheEye) {
  OrbitState o;
  o.yaw = 0.8;
  o.pitch = 0.3;
  o.distance = 4;
  const Vec3 l = lightFromOrbit(o, 0.5);
  EXPECT_NEAR(l.x * l.x + l.y * l.y + l.z * l.z, 1.0, 1e-6);
  const Vec3d eye = orbitEye(o);
  // The dot product with the unit vector towards the eye is the cosine of the angle between light
  // and eye. Two turns at right angles to each other, one of 0.5 upwards and one of kLightAside
  // sideways, multiply their cosines.
  const double towardsEye = (l.x * eye.x + l.y * eye.y + l.z * eye.z) / o.distance;
  EXPECT_NEAR(towardsEye, std::cos(0.5) * std::cos(kLightAside), 1e-6);
  // The eye's own direction has a height of sin(pitch), so a larger y means the light stands above
  // the eye.
  EXPECT_GT(l.y, std::sin(0.3));
  // To the eye's left: seen from +Z at yaw 0 that is -X.
  OrbitState front;
  EXPECT_LT(lightFromOrbit(front, 0.5).x, -0.1f);
}

TEST(PointSize, FewPointsLargerManySmallerWithinLimits) {
  EXPECT_EQ(pointSizeFor(480, 1), 6.0f);
  EXPECT_EQ(pointSizeFor(480, 10000000), 2.0f);
  // Both counts must give sizes that are not stuck on the same limit, or the strict comparison
  // fails.
  EXPECT_GT(pointSizeFor(480, 20000), pointSizeFor(480, 60000));
}

TEST(ViewMatrix, LookAtPutsTheEyeAtTheOriginLookingDownMinusZ) {
  const Matrix4 v = lookAtMatrix({1, 2, 3}, {1, 2, -7}, {0, 1, 0});
  const Vec3d eye = transformPoint(v, {1, 2, 3});
  const Vec3d ahead = transformPoint(v, {1, 2, -7});
  const Vec3d above = transformPoint(v, {1, 5, 3});
  EXPECT_NEAR(eye.x, 0, 1e-12);
  EXPECT_NEAR(eye.y, 0, 1e-12);
  EXPECT_NEAR(eye.z, 0, 1e-12);
  // The target is 3 - (-7) = 10 ahead of the eye, and ahead is negative z in view space.
  EXPECT_NEAR(ahead.z, -10, 1e-12);
  EXPECT_NEAR(above.y, 3, 1e-12);
  // The planes map to the ends of the depth range.
  const Matrix4 p = perspectiveMatrix(60, 2, 0.5, 20);
  EXPECT_NEAR(transformPoint(p, {0, 0, -0.5}).z, -1, 1e-12);
  EXPECT_NEAR(transformPoint(p, {0, 0, -20}).z, 1, 1e-12);
  // The first argument is the full vertical angle, so the top edge of the view lies 30 degrees up.
  // On the near plane at 0.5 that is a height of 0.5 · tan(π/6), about 0.289, which must map to y
  // = 1 whatever the aspect.
  EXPECT_NEAR(transformPoint(p, {0, 0.5 * std::tan(kPi / 6), -0.5}).y, 1, 1e-12);
}

}  // namespace
