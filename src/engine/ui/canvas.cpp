#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/rect.h"

namespace engine {

void Canvas::setMatchWidthOrHeight(float match) {
    // NaN fails every comparison; treat it as "follow the width".
    match_ = std::isnan(match) ? 0.0f : std::clamp(match, 0.0f, 1.0f);
}

float Canvas::scaleFactor(Vec2 screenSize) const {
    if (!hasArea(screenSize)) return 1.0f;
    // An axis without a usable reference size doesn't contribute.
    auto ratio = [](float size, float reference) {
        return reference > 0.0f && std::isfinite(reference) ? size / reference : 1.0f;
    };
    float scale = std::pow(ratio(screenSize.x, referenceResolution_.x), 1.0f - match_) *
                  std::pow(ratio(screenSize.y, referenceResolution_.y), match_);
    return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

}  // namespace engine
