#pragma once
#include "engine/core/curve.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {
class GameObject;
}

// The head bob: a camera offset that follows a curve as the step cycle advances with speed.
class CurveControlledBob {
public:
    float HorizontalBobRange = 0.1f;
    float VerticalBobRange = 0.08f;
    // One cycle of the curve spans two steps: up, down, then the other side.
    engine::Curve Bobcurve{{{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}, {1.5f, -1.0f}, {2.0f, 0.0f}}, true};
    float VerticaltoHorizontalRatio = 2.0f;

    void Setup(engine::GameObject& camera, float bobBaseInterval);
    // The camera's local position for this speed after `dt` more seconds of bobbing.
    engine::Vec3 DoHeadBob(float speed, float dt);

private:
    float m_CyclePositionX = 0.0f;
    float m_CyclePositionY = 0.0f;
    float m_BobBaseInterval = 1.0f;
    engine::Vec3 m_OriginalCameraPosition{0.0f};
    float m_Time = 2.0f;
};
