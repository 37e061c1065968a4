#pragma once
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class Image;
}

// A full-screen overlay that flashes at full strength when the player is hurt and fades out.
class ScreenDamage : public engine::Component {
public:
    // The overlay's picture; the object's own image, found when first enabled.
    engine::Ref<engine::Image> image;
    // Opacity lost per second.
    float fadeSpeed = 0.5f;

    // Full strength again, when the overlay exists and is shown (an inactive overlay ignores it).
    void resetColor();
    void addDamage() { resetColor(); }

    void started() override;
    // Fades; once invisible the overlay hides its own object until someone shows it again.
    void frameTick(float dt) override;
};
