/*
 * Holds RGBA pixels on the CPU together with a process-wide unique id and a revision that tells a
 * renderer when its copy is out of date. RenderTargets passes colour clears on to the active
 * texture, if there is one.
 */
#include "engine/render/render_texture.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace engine {

namespace {
std::atomic<uint64_t> nextId{1};

uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

RenderTexture::RenderTexture(int width, int height)
    : width_(std::max(1, width)), height_(std::max(1, height)), id_(nextId++) {
    // Only sizes the buffer; clear() then sets the opaque alpha.
    pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
    clear({0.0f, 0.0f, 0.0f, 1.0f});
}

void RenderTexture::clear(const Vec4& color) {
    const uint8_t rgba[4] = {toByte(color.x), toByte(color.y), toByte(color.z), toByte(color.w)};
    for (size_t i = 0; i < pixels_.size(); i += 4) std::copy(rgba, rgba + 4, pixels_.begin() + static_cast<long>(i));
    touch();
}

Vec4 RenderTexture::pixel(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    // In a texture 4 wide, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
    const size_t i = (static_cast<size_t>(y) * width_ + x) * 4;
    return {pixels_[i] / 255.0f, pixels_[i + 1] / 255.0f, pixels_[i + 2] / 255.0f, pixels_[i + 3] / 255.0f};
}

void RenderTargets::clear(bool clearDepth, bool clearColor, const Vec4& color) {
    (void)clearDepth;
    if (active_ && clearColor) active_->clear(color);
}

}  // namespace engine
