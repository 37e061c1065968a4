#pragma once
#include "engine/core/component.h"

// Plays the level's ambience loop while the ride is on. The game controller silences it at load and at the
// level's end; this only starts it once play is running, and only with sounds on.
class LevelAmbience : public engine::Component {
public:
    void frameTick(float dt) override;

private:
    bool started_ = false;
};
