#pragma once
// How a thrown drop flies: the impulses the effects factory gives it and the mass of every drop. With
// them, the point to throw toward so that the drop meets a rider who keeps moving.
#include <functional>

#include "engine/core/math.h"

namespace drop_flight {

constexpr float kMass = 0.75f;
constexpr float kThrowImpulse = 10.0f;  // along the unit vector toward the aim point
constexpr float kLiftImpulse = 5.0f;    // then straight up

// The aim point for a drop thrown from `start` that meets the rider, whose position `seconds` from now
// riderAt(seconds) gives, within 4 s of flight; the rider's present position when it cannot.
engine::Vec3 leadPoint(engine::Vec3 start, const std::function<engine::Vec3(float)>& riderAt, engine::Vec3 gravity);

}  // namespace drop_flight
