#pragma once
#include <memory>
#include <string>

#include "engine/ui/graphic.h"
#include "engine/core/math.h"
#include "engine/ui/rect.h"

namespace engine {

class RenderTexture;

// A picture (or a plain colour) filling the object's RectTransform.
class Image : public Graphic {
public:
    // Content id of the picture; empty draws the plain colour.
    const std::string& pictureName() const { return pictureName_; }
    void setPictureName(std::string name) { pictureName_ = std::move(name); }
    bool hasPicture() const { return !pictureName_.empty(); }

    // A texture the game draws into (a video's frames); when set it is shown instead of the picture, and its
    // size is the picture size.
    const std::shared_ptr<RenderTexture>& texture() const { return texture_; }
    void setTexture(std::shared_ptr<RenderTexture> texture) { texture_ = std::move(texture); }

    // RGBA, each clamped to 0..1; tints the picture.
    const Vec4& color() const { return color_; }
    void setColor(const Vec4& c);
    float alpha() const { return color_.w; }
    void setAlpha(float a);

    // Picture size in pixels, once known; zero while unknown. Needed only to preserve the aspect.
    Vec2 pictureSize() const;
    void setPictureSize(Vec2 size);
    bool preserveAspect() const { return preserveAspect_; }
    void setPreserveAspect(bool on) { preserveAspect_ = on; }

    // Where the picture is drawn, in screen pixels: the rect, or with preserveAspect the largest part of it
    // with the picture's aspect, slid towards the pivot. Empty without a RectTransform.
    Rect drawRect(Vec2 screenSize) const;

private:
    std::string pictureName_;
    std::shared_ptr<RenderTexture> texture_;
    Vec4 color_{1.0f};
    Vec2 pictureSize_{0.0f};
    bool preserveAspect_ = false;
};

}  // namespace engine
