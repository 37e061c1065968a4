/*
 * Turns travel speed into a swaying camera position by reading one curve at two cycle positions,
 * one sideways and one vertical. Setup must run first, since it records the rest position and the
 * curve's length that the later calls depend on.
 */
#include "player/curve_controlled_bob.h"

#include <cmath>

#include "engine/core/game_object.h"

void CurveControlledBob::Setup(engine::GameObject& camera, float bobBaseInterval) {
    // A zero interval would make the cycle advance infinitely fast.
    m_BobBaseInterval = bobBaseInterval > 0.0f ? bobBaseInterval : 1.0f;
    m_OriginalCameraPosition = camera.transform().localPosition();
    m_Time = Bobcurve.endTime();
    m_CyclePositionX = m_CyclePositionY = 0.0f;
}

engine::Vec3 CurveControlledBob::DoHeadBob(float speed, float dt) {
    // The curve is read before the cycle advances, so with the default curve the first call after
    // Setup returns the rest position.
    float x = m_OriginalCameraPosition.x + Bobcurve.evaluate(m_CyclePositionX) * HorizontalBobRange;
    float y = m_OriginalCameraPosition.y + Bobcurve.evaluate(m_CyclePositionY) * VerticalBobRange;
    float advance = speed * dt / m_BobBaseInterval;
    m_CyclePositionX += advance;
    // At the default ratio of 2, when the sideways cycle reaches 0.5, its peak, the vertical one
    // is at 1.0 and back at rest height.
    m_CyclePositionY += advance * VerticaltoHorizontalRatio;
    if (m_Time > 0.0f) {
        // The remainder keeps the overshoot, so 2.1 on a curve of length 2 continues at 0.1
        // without a jerk.
        m_CyclePositionX = std::fmod(m_CyclePositionX, m_Time);
        m_CyclePositionY = std::fmod(m_CyclePositionY, m_Time);
    }
    return {x, y, m_OriginalCameraPosition.z};
}
