#pragma once
// A picture in memory that the game draws into (a video frame, a clear) and a UI image shows. Its pixels
// live on the CPU, so headless runs hold exactly what a window shows; the renderer uploads a texture
// again whenever its revision moves on.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class RenderTexture {
public:
    // Opaque black, `width` x `height` (each at least 1).
    RenderTexture(int width, int height);
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // RGBA, 4 bytes a pixel, rows from the top. Call touch() after writing them.
    std::vector<uint8_t>& pixels() { return pixels_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    void touch() { ++revision_; }
    uint64_t revision() const { return revision_; }
    // Unique for the life of the process, so a renderer can keep its GPU copy by it.
    uint64_t id() const { return id_; }

    // Fills every pixel with `color` (each channel clamped to 0..1). The texture has no depth plane, so a
    // clear of colour and depth is this.
    void clear(const Vec4& color);
    Vec4 pixel(int x, int y) const;  // x from the left, y from the top

private:
    int width_, height_;
    std::vector<uint8_t> pixels_;
    uint64_t revision_ = 1;
    uint64_t id_;
};

// Which render texture draws and clears go to: none means the screen.
class RenderTargets {
public:
    RenderTexture* active() const { return active_; }
    void setActive(RenderTexture* target) { active_ = target; }
    // Clears the active texture; the screen is cleared by the renderer every frame anyway.
    void clear(bool clearDepth, bool clearColor, const Vec4& color);

private:
    RenderTexture* active_ = nullptr;
};

}  // namespace engine
