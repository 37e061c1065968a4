#pragma once
// Vectors, quaternions and the angle conventions of the world: Y up, +Z forward, +X right.
// Euler angles are (pitch about X, yaw about Y, roll about Z) in degrees, composed yaw * pitch * roll.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline const Quat kIdentityQuat{1.0f, 0.0f, 0.0f, 0.0f};

// Whole-number arithmetic for money, counters and damage: the result stops at the int limits instead of
// wrapping round to the other sign.
int addSaturated(int a, int b);
int subSaturated(int a, int b);
int mulSaturated(int a, int b);

float clamp01(float t);
float lerp(float a, float b, float t);  // t clamped
Vec3 lerp(const Vec3& a, const Vec3& b, float t);
float moveTowards(float current, float target, float maxDelta);
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta);
// Wraps an angle in degrees into [0, 360).
float wrapAngle360(float degrees);
// Shortest signed difference b - a in degrees, in (-180, 180].
float deltaAngle(float a, float b);

Quat eulerToQuat(const Vec3& eulerDegrees);
// Euler angles in degrees, each in [0, 360).
Vec3 quatToEuler(const Quat& q);
Quat angleAxis(float degrees, const Vec3& axis);

Quat slerp(const Quat& a, const Quat& b, float t);  // t clamped
Quat nlerp(const Quat& a, const Quat& b, float t);  // t clamped
// Rotation whose forward (+Z) is `forward` and whose up is as close to `up` as possible.
Quat lookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));
// Angle in degrees between two rotations.
float angleBetween(const Quat& a, const Quat& b);

}  // namespace engine
