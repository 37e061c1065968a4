#pragma once
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class Image;
class RoundedImage;
}  // namespace engine

// Pulses the opacity of one or two images: 0 up to 0.8 and back every 1.6 / 0.85 s of game time, the
// colour left as it is.
class BlinkEffect : public engine::Component {
public:
    engine::Ref<engine::Image> image;
    engine::Ref<engine::RoundedImage> pImage;

    void physicsTick(float h) override;
    // The opacity at game time t.
    static float opacityAt(double t);
};
