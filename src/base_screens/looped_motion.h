#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"

// Motion that repeats exactly every `period` seconds, so a clip filmed over one period loops without a
// seam: scenery sliding past a still train, smoke puffs rising, flames flickering.
class LoopedMotion : public engine::Component {
public:
    enum class Kind { Slide, Puff, Flicker };
    Kind kind = Kind::Slide;
    float period = 4.0f;
    float phase = 0.0f;      // 0..1 of a period
    float slideLength = 0.0f;  // Slide: distance along -X per period
    engine::Vec3 drift{0.0f};  // Puff: where a puff ends up, from its start
    float size = 1.0f;         // Puff: largest scale; Flicker: scale swing
    int beats = 1;             // Flicker: flickers per period

    void started() override;
    void frameTick(float dt) override;

private:
    engine::Vec3 origin_{0.0f};
    engine::Vec3 scale_{1.0f};
    double time_ = 0.0;
};
