/*
 * Ramps the offset linearly up and back, one value per frame, each half lasting BobDuration. The
 * closing assignment guarantees exactly zero, which the loop itself never writes.
 */
#include "player/lerp_controlled_bob.h"

#include <algorithm>

engine::Sequence LerpControlledBob::DoBobCycle(const engine::Time& time) {
    const float span = std::max(BobDuration, 1e-3f);
    float t = 0.0f;
    while (t < span) {
        m_Offset = BobAmount * std::min(t / span, 1.0f);
        co_await engine::nextFrame();
        t += time.deltaTime;
    }
    t = 0.0f;
    while (t < span) {
        m_Offset = BobAmount * (1.0f - std::min(t / span, 1.0f));
        co_await engine::nextFrame();
        t += time.deltaTime;
    }
    m_Offset = 0.0f;
}
