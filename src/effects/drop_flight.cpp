#include "effects/drop_flight.h"

namespace drop_flight {

engine::Vec3 leadPoint(engine::Vec3 start, const std::function<engine::Vec3(float)>& riderAt, engine::Vec3 gravity) {
    const float throwSpeed = kThrowImpulse / kMass;
    const engine::Vec3 lift(0.0f, kLiftImpulse / kMass, 0.0f);
    // The flight time T at which the throw's own speed covers what is left once lift and gravity have
    // done their part: |rider(T) - start - lift T - g T^2 / 2| = throwSpeed T. The first such T wins.
    constexpr float kStep = 0.01f;
    for (float t = kStep; t <= 4.0f; t += kStep) {
        const engine::Vec3 rest = riderAt(t) - start - lift * t - 0.5f * gravity * t * t;
        const float left = glm::length(rest);
        if (left <= throwSpeed * t) return left > 1e-4f ? start + rest / left : riderAt(t);
    }
    return riderAt(0.0f);
}

}  // namespace drop_flight
