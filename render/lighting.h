// The one light of the scene: white, from just above the eye, following the camera.
#pragma once

#include "render/gl_calls.h"
#include "scene/types.h"

// How far above the view direction the light comes from, so the ground is lit too.
inline constexpr double kLightRise = 0.5235987755982988;  // 30 degrees
// Light that reaches every face, turned to the light or not.
inline constexpr float kAmbientLight = 0.3f;

// Enables GL_LIGHT0 as a white light with the ambient above and a white material, and
// keeps normals unit length. GL_LIGHTING itself stays as it is: the menu switches it.
void setUpLight();

// Points the light along `towardsLight` (a unit vector in world coordinates).
void placeLight(const Vec3& towardsLight, GlCalls& gl);
void placeLight(const Vec3& towardsLight);
