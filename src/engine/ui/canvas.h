#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

// The root of a UI layout. Its RectTransform covers the whole screen, and everything under it is laid out
// in reference pixels scaled to the real screen, so one layout fits any resolution and orientation.
class Canvas : public Component {
public:
    Vec2 referenceResolution() const { return referenceResolution_; }
    void setReferenceResolution(Vec2 resolution) { referenceResolution_ = resolution; }
    // 0 follows the screen width, 1 the height, values between blend the two.
    float matchWidthOrHeight() const { return match_; }
    void setMatchWidthOrHeight(float match);

    // Screen pixels per reference pixel: (w/refW)^(1-m) * (h/refH)^m. A screen without area or an unusable
    // reference resolution gives 1, so nothing downstream divides by zero.
    float scaleFactor(Vec2 screenSize) const;

private:
    Vec2 referenceResolution_{1280.0f, 720.0f};
    float match_ = 0.5f;
};

}  // namespace engine
