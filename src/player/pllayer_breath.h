#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"

// Sways its object gently on a diagonal, as if the rider were breathing.
class PllayerBreath : public engine::Component {
public:
    // Rest local position, taken when first enabled.
    engine::Vec3 defaultPosition{0.0f};

    void started() override;
    void physicsTick(float h) override;
};
