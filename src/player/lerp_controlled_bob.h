#pragma once
#include "engine/core/sequence.h"
#include "engine/core/time.h"

// A dip of the camera after landing: down by BobAmount over BobDuration, then back up.
class LerpControlledBob {
public:
    float BobDuration = 0.2f;
    float BobAmount = 0.1f;

    float Offset() const { return m_Offset; }
    // Run with startSequence on the owner.
    engine::Sequence DoBobCycle(const engine::Time& time);

private:
    float m_Offset = 0.0f;
};
