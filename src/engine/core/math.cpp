/*
 * Stateless helpers for saturating integers, interpolation, angles and rotations. Integer results
 * are computed in a wider type and clamped back, and interpolation factors are limited to 0..1.
 * The rotation code uses glm quaternions and handles the directions where an angle or axis is
 * undefined.
 */
#include "engine/core/math.h"

#include <algorithm>
#include <limits>
#include <cmath>

namespace engine {

namespace {
// long long holds the sum, difference or product of two ints exactly, so 2147483647 + 1 arrives
// here intact and is clamped to 2147483647.
int saturate(long long x) {
    return static_cast<int>(std::clamp<long long>(x, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

int addSaturated(int a, int b) { return saturate(static_cast<long long>(a) + b); }
int subSaturated(int a, int b) { return saturate(static_cast<long long>(a) - b); }
int mulSaturated(int a, int b) { return saturate(static_cast<long long>(a) * b); }

float clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }
float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * clamp01(t); }

float moveTowards(float current, float target, float maxDelta) {
    // Prevents overshoot: with a step of 3, going from 9 to 10 returns 10, while going from 0 to
    // 10 returns 3.
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    Vec3 d = target - current;
    float len = glm::length(d);
    // The zero test matters when maxDelta is negative, where the division below would otherwise be
    // by zero.
    if (len <= maxDelta || len == 0.0f) return target;
    return current + d / len * maxDelta;
}

float wrapAngle360(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    // fmod keeps the sign of its input, so -90 stays -90 and becomes 270 here.
    if (a < 0.0f) a += 360.0f;
    if (a >= 360.0f) a -= 360.0f;  // fmod of a tiny negative can round up to 360
    return a;
}

float deltaAngle(float a, float b) {
    float d = wrapAngle360(b - a);
    // From 10 to 350 the wrapped difference is 340, which becomes -20, the shorter way round.
    if (d > 180.0f) d -= 360.0f;
    return d;
}

Quat angleAxis(float degrees, const Vec3& axis) { return glm::angleAxis(glm::radians(degrees), glm::normalize(axis)); }

Quat eulerToQuat(const Vec3& e) {
    // The rightmost factor acts first: roll, then pitch, then yaw.
    return angleAxis(e.y, Vec3(0, 1, 0)) * angleAxis(e.x, Vec3(1, 0, 0)) * angleAxis(e.z, Vec3(0, 0, 1));
}

Vec3 quatToEuler(const Quat& qIn) {
    Quat q = glm::normalize(qIn);
    // Rotation matrix of yaw * pitch * roll; read the angles back from its entries.
    glm::mat3 m = glm::mat3_cast(q);
    // m[col][row]; R = Ry * Rx * Rz. Row 1, column 2 holds -sin(pitch).
    float sp = -m[2][1];
    // Rounding can push the entry slightly past 1, where asin returns NaN.
    sp = std::clamp(sp, -1.0f, 1.0f);
    float pitch = std::asin(sp);
    float yaw, roll;
    // Near straight up or down, both atan2 arguments for yaw shrink with cos(pitch) and no longer
    // give a reliable direction.
    if (std::fabs(sp) < 0.9999f) {
        yaw = std::atan2(m[2][0], m[2][2]);
        roll = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold roll into yaw.
        yaw = std::atan2(-m[0][2], m[0][0]);
        roll = 0.0f;
    }
    return Vec3(wrapAngle360(glm::degrees(pitch)), wrapAngle360(glm::degrees(yaw)), wrapAngle360(glm::degrees(roll)));
}

Quat slerp(const Quat& a, const Quat& b, float t) { return glm::normalize(glm::slerp(a, b, clamp01(t))); }

Quat nlerp(const Quat& a, const Quat& b, float t) {
    t = clamp01(t);
    // q and -q are the same rotation; flipping the sign takes the shorter arc.
    Quat bb = glm::dot(a, b) < 0.0f ? -b : b;
    Quat r(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t, a.z + (bb.z - a.z) * t);
    return glm::normalize(r);
}

Quat lookRotation(const Vec3& forwardIn, const Vec3& upIn) {
    float len = glm::length(forwardIn);
    if (len < 1e-6f) return kIdentityQuat;
    Vec3 f = forwardIn / len;
    Vec3 right = glm::cross(upIn, f);
    // For a forward of +Y with the default up, the replacement gives right = +X and up = -Z.
    if (glm::length(right) < 1e-6f) {
        // Looking straight along up: pick any right that is perpendicular.
        right = glm::cross(Vec3(0, 0, f.y > 0 ? -1.0f : 1.0f), f);
        // The replacement also fails when forward and up both lie along Z, so +X is used.
        if (glm::length(right) < 1e-6f) right = Vec3(1, 0, 0);
    }
    right = glm::normalize(right);
    Vec3 up = glm::cross(f, right);
    glm::mat3 m(right, up, f);  // columns: where +X, +Y, +Z go
    return glm::normalize(glm::quat_cast(m));
}

float angleBetween(const Quat& a, const Quat& b) {
    // fabs treats q and -q as equal, and min keeps acos in its domain. The dot product is the
    // cosine of half the angle, hence the doubling below.
    float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return glm::degrees(2.0f * std::acos(d));
}

}  // namespace engine
