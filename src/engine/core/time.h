#pragma once
#include <cstdint>

namespace engine {

// The game clock. Game time runs at the real frame time times timeScale, at most kMaxFrameStep per frame;
// physics steps are fixed steps of game time.
struct Time {
    static constexpr float kFixedStep = 0.02f;
    static constexpr float kMaxFrameStep = 1.0f / 3.0f;

    double time = 0.0;          // game seconds since start
    double unscaledTime = 0.0;  // real seconds since start
    double fixedTime = 0.0;     // game time up to which physics has stepped
    float deltaTime = 0.0f;     // game seconds of this frame
    float unscaledDeltaTime = 0.0f;
    float fixedDeltaTime = kFixedStep;
    float timeScale = 1.0f;     // global; raised by reloads
    uint64_t frameCount = 0;
};

}  // namespace engine
