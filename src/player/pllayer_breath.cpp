#include "player/pllayer_breath.h"

#include <cmath>

#include "engine/core/app.h"
#include "engine/core/game_object.h"

void PllayerBreath::started() { defaultPosition = transform().localPosition(); }

void PllayerBreath::physicsTick(float h) {
    // A period of pi seconds; the amplitude follows the step length, half a step on each axis. The clock
    // is the start of this step.
    const float s = std::sin(2.0f * static_cast<float>(app().time().fixedTime)) * h * 0.5f;
    transform().setLocalPosition(defaultPosition + engine::Vec3(s, s, 0.0f));
}
