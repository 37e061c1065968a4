#pragma once
// The GL side: uploads and submits a DrawList. Needs a current OpenGL 3.3 core context (the window makes
// one); nothing here touches the scene.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/draw_list.h"

namespace engine {

class Scene;

// An offscreen colour + depth buffer that can be drawn into and then sampled as a texture.
class RenderTarget {
public:
    RenderTarget(int width, int height);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    bool valid() const { return fbo_ != 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Draws go here from now on (and the viewport covers it).
    void setActive();
    // Back to the window's own framebuffer.
    static void setDefaultActive(int width, int height);
    void clear(const Vec4& color);
    void bindTexture(int unit) const;
    unsigned texture() const { return color_; }
    // RGBA bytes, bottom row first.
    std::vector<uint8_t> readPixels() const;

private:
    int width_, height_;
    unsigned fbo_ = 0, color_ = 0, depth_ = 0;
};

struct RenderStats {
    int drawCalls = 0;
    size_t triangles = 0;
    size_t instances = 0;
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Compiles the shaders and makes the buffers. False with one line in `error` when the context cannot.
    // Pictures for Images come from <contentDir>/pictures/<name>.png.
    bool init(const std::string& contentDir, std::string& error);
    bool ready() const;

    // Builds the scene's draw list and draws it into whatever framebuffer is active, `size` pixels big.
    void drawScene(Scene& scene, Vec2 size);
    // The first half of drawScene: the draw list, worked out on the CPU alone; then draw(lastDrawList()).
    // A window loop builds it while the driver is still busy with the frame before.
    const DrawList& buildScene(Scene& scene, Vec2 size);
    void draw(const DrawList& list);
    const DrawList& lastDrawList() const { return list_; }
    const RenderStats& lastStats() const { return stats_; }

    // RGBA bytes of the active framebuffer, bottom row first.
    static std::vector<uint8_t> readPixels(int width, int height);
    // The GL version and renderer strings, for the log.
    static std::string describeContext();
    // Compiles every shader as GLSL ES 3.0; contexts without ES 3 compatibility report that in `error`.
    static bool compileAsEs(std::string& error);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    DrawList list_;
    RenderStats stats_;
};

// Writes RGBA pixels (bottom row first, as GL reads them) to a PNG. False with a reason in `error`.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string& error);

}  // namespace engine
