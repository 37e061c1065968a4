/*
 * Cleans the values an image is given and works out the rect it is drawn in. The setters clamp
 * colours and zero unusable sizes. drawRect then takes the object's layout rect and, when the
 * aspect is to be kept and both sizes are usable, shrinks one side of it.
 */
#include "engine/ui/image.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/render/render_texture.h"
#include "engine/ui/color.h"
#include "engine/ui/rect_transform.h"

namespace engine {

void Image::setColor(const Vec4& c) { color_ = clampColor(c); }
void Image::setAlpha(float a) { color_.w = clampColorChannel(a); }

void Image::setPictureSize(Vec2 size) {
    // Unknown beats nonsense: a bad size turns preserveAspect off rather than producing NaN rects.
    auto side = [](float v) { return v > 0.0f && std::isfinite(v) ? v : 0.0f; };
    pictureSize_ = {side(size.x), side(size.y)};
}

Vec2 Image::pictureSize() const {
    if (texture_) return {static_cast<float>(texture_->width()), static_cast<float>(texture_->height())};
    return pictureSize_;
}

Rect Image::drawRect(Vec2 screenSize) const {
    const RectTransform* rt = gameObject().getComponent<RectTransform>();
    if (!rt) return {};
    Rect r = rt->screenRect(screenSize);
    if (!preserveAspect_ || !hasArea(pictureSize()) || !(r.width > 0.0f && r.height > 0.0f)) return r;

    const Vec2 size = pictureSize();
    float pictureAspect = size.x / size.y;
    Vec2 pivot = rt->pivot();
    // A 200x100 rect with a square picture is too wide: w becomes 100, and a pivot x of 0.5 moves
    // the left edge by 50.
    if (r.width / r.height > pictureAspect) {
        float w = r.height * pictureAspect;
        r.x += (r.width - w) * pivot.x;
        r.width = w;
    } else {
        float h = r.width / pictureAspect;
        r.y += (r.height - h) * pivot.y;
        r.height = h;
    }
    return r;
}

}  // namespace engine
