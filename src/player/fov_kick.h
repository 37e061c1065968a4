#pragma once
#include "engine/core/curve.h"
#include "engine/core/handle.h"
#include "engine/core/sequence.h"
#include "engine/core/time.h"

namespace engine {
class Camera;
}

// Widens the camera's field of view for a burst of speed and narrows it back.
class FOVKick {
public:
    float FOVIncrease = 3.0f;
    float TimeToIncrease = 1.0f;
    float TimeToDecrease = 1.0f;
    engine::Curve IncreaseCurve{{{0.0f, 0.0f}, {1.0f, 1.0f}}};

    void Setup(engine::Camera& camera);
    float originalFov() const { return originalFov_; }
    // Run on a component of the camera's rig with startSequence.
    engine::Sequence FOVKickUp(const engine::Time& time);
    engine::Sequence FOVKickDown(const engine::Time& time);

private:
    engine::Ref<engine::Camera> camera_;
    float originalFov_ = 60.0f;
};
