#pragma once
// What the render tests share: the real "Game" scene played up to a given level, and a hidden window with
// a GL context (tests that need one skip only when there is no display at all).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "content/game_content.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"
#include "engine/render/renderer.h"
#include "engine/ui/button.h"
#include "engine/window/window.h"
#include "game_flow/prefs_keys.h"
#include "scenes/scenes.h"
#include "support/game_run.h"
#include "support/test_app.h"

namespace render_test {

using testing_support::GameRun;

// A hidden window whose GL context is current, with a renderer.
class GlTest : public ::testing::Test {
protected:
    std::unique_ptr<engine::Window> window;
    engine::Renderer renderer;

    void SetUp() override {
        engine::WindowConfig config;
        config.width = 320;
        config.height = 180;
        config.hidden = true;
        config.vsync = false;
        std::string error;
        bool noDisplay = false;
        window = engine::Window::open(config, error, &noDisplay);
        if (!window && noDisplay) GTEST_SKIP() << "no display can be opened (" << error << "); GL tests skipped";
        ASSERT_TRUE(window) << error;
        ASSERT_TRUE(renderer.init(UT_CONTENT_DIR, error)) << error;
    }
};

// RGBA8 pixels read back from GL, bottom row first.
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> data;

    engine::Vec4 at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 4;
        return {data[i] / 255.0f, data[i + 1] / 255.0f, data[i + 2] / 255.0f, data[i + 3] / 255.0f};
    }
    // Mean colour of [x0, x1) x [y0, y1).
    engine::Vec4 mean(int x0, int y0, int x1, int y1) const {
        engine::Vec4 sum(0.0f);
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n) sum += at(x, y);
        return n ? sum / static_cast<float>(n) : sum;
    }
    static float luminance(const engine::Vec4& c) { return 0.299f * c.x + 0.587f * c.y + 0.114f * c.z; }
};

// Draws the scene into an offscreen target of w x h and reads it back.
inline Pixels drawOffscreen(engine::Renderer& renderer, engine::Scene& scene, int w, int h) {
    engine::RenderTarget target(w, h);
    EXPECT_TRUE(target.valid());
    target.setActive();
    renderer.drawScene(scene, {static_cast<float>(w), static_cast<float>(h)});
    Pixels p{w, h, target.readPixels()};
    engine::RenderTarget::setDefaultActive(w, h);
    return p;
}

}  // namespace render_test
