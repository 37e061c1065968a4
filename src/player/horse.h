#pragma once
#include "engine/core/component.h"

// The ridden horse. The player places and turns it; the horse itself only keeps its gait.
class Horse : public engine::Component {
public:
    bool bWalking = false;
    float speedMultiplier = 1.0f;

    void startWalking() { bWalking = true; }
    void stopWalking() { bWalking = false; }
    // The walk animation's speed follows the ride's time-scale compensation.
    void setSpeedMultiplier(float m) { speedMultiplier = m; }
};
