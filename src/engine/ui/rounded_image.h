#pragma once
#include "engine/ui/image.h"

namespace engine {

// An image whose corners are rounded (panels, pill buttons).
class RoundedImage : public Image {
public:
    // In layout pixels, like sizeDelta.
    float cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(float radius);
    // In screen pixels, at most half the shorter side of the draw rect, so corners never overlap.
    float cornerRadiusPixels(Vec2 screenSize) const;

private:
    float cornerRadius_ = 0.0f;
};

}  // namespace engine
