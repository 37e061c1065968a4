/*
 * Computes each pose from the summed time and from the position and scale saved in started(), not
 * from the previous pose, so the motion does not drift away from its start.
 */
#include "base_screens/looped_motion.h"

#include <algorithm>
#include <cmath>

#include "engine/core/transform.h"

namespace {
constexpr float kTwoPi = 6.28318530718f;
}

void LoopedMotion::started() {
    origin_ = transform().localPosition();
    scale_ = transform().localScale();
    frameTick(0.0f);
}

void LoopedMotion::frameTick(float dt) {
    time_ += dt;
    // Frame times summed in floats fall a hair short of a whole period: that is the period's start.
    const double cycles = time_ / static_cast<double>(period) + static_cast<double>(phase);
    // With period 4, time 5 and phase 0.5, cycles is 1.75 and u is 0.75. At 0.9999995 cycles the
    // floor gives 1, and max turns the tiny negative rest into 0.
    const auto u = static_cast<float>(std::max(0.0, cycles - std::floor(cycles + 1e-6)));
    switch (kind) {
        case Kind::Slide: transform().setLocalPosition(origin_ - engine::Vec3(slideLength * u, 0.0f, 0.0f)); break;
        case Kind::Puff: {
            transform().setLocalPosition(origin_ + drift * u);
            // The sine is zero at both ends of the period, so the puff is smallest when it jumps
            // back to its start.
            const float s = size * std::sin(3.14159265f * u);
            transform().setLocalScale(scale_ * (0.05f + s));
            break;
        }
        case Kind::Flicker: {
            // Whole numbers of beats bring both waves back to their start at u = 1, and the
            // weights keep w within -1 to 1.
            const float w = std::sin(kTwoPi * (static_cast<float>(beats) * u)) * 0.6f +
                            std::sin(kTwoPi * (static_cast<float>(beats * 3) * u + 0.3f)) * 0.4f;
            transform().setLocalScale(scale_ * engine::Vec3(1.0f - 0.3f * size * w, 1.0f + size * w, 1.0f - 0.3f * size * w));
            break;
        }
    }
}
