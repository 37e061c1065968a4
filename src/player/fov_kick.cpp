/*
 * Animates a camera's field of view frame by frame around the value stored by Setup, which must
 * run before either sequence. Both fetch the camera again after each wait and end if it has gone.
 */
#include "player/fov_kick.h"

#include <algorithm>

#include "engine/render/camera.h"

void FOVKick::Setup(engine::Camera& camera) {
    camera_ = &camera;
    originalFov_ = camera.fieldOfView;
}

engine::Sequence FOVKick::FOVKickUp(const engine::Time& time) {
    float t = 0.0f;
    const float span = std::max(TimeToIncrease, 1e-3f);
    while (t < span) {
        engine::Camera* cam = camera_.get();
        if (!cam) co_return;
        cam->fieldOfView = originalFov_ + IncreaseCurve.evaluate(t / span) * FOVIncrease;
        co_await engine::nextFrame();
        t += time.deltaTime;
    }
}

engine::Sequence FOVKick::FOVKickDown(const engine::Time& time) {
    engine::Camera* start = camera_.get();
    if (!start) co_return;
    // Starts from the widening still present: at 61.5 over a base of 60, with an increase of 3,
    // half of TimeToDecrease remains.
    float t = std::clamp((start->fieldOfView - originalFov_) / std::max(FOVIncrease, 1e-3f), 0.0f, 1.0f) *
              std::max(TimeToDecrease, 1e-3f);
    while (t > 0.0f) {
        engine::Camera* cam = camera_.get();
        if (!cam) co_return;
        cam->fieldOfView = originalFov_ + IncreaseCurve.evaluate(t / std::max(TimeToDecrease, 1e-3f)) * FOVIncrease;
        co_await engine::nextFrame();
        t -= time.deltaTime;
    }
    if (engine::Camera* cam = camera_.get()) cam->fieldOfView = originalFov_;
}
