/*
 * Keeps a corner radius in layout pixels and converts it to screen pixels on demand, capped by the
 * size of the draw rect.
 */
#include "engine/ui/rounded_image.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

namespace engine {

void RoundedImage::setCornerRadius(float radius) {
    // A negative, NaN or infinite radius becomes 0.
    cornerRadius_ = radius > 0.0f && std::isfinite(radius) ? radius : 0.0f;
}

float RoundedImage::cornerRadiusPixels(Vec2 screenSize) const {
    const RectTransform* rt = gameObject().getComponent<RectTransform>();
    if (!rt) return 0.0f;
    Rect r = drawRect(screenSize);
    float limit = std::max(0.0f, std::min(r.width, r.height) * 0.5f);
    return std::min(cornerRadius_ * rt->scaleFactor(screenSize), limit);
}

}  // namespace engine
