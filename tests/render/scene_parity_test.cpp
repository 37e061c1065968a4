// A scene played in a window holds exactly what the same scene played headless holds: objects get their
// looks from their templates, and drawing a frame adds nothing to the scene.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "app/window_loop.h"
#include "engine/render/mesh_renderer.h"
#include "render_support.h"

namespace {

// Every object, active or not, by its path, with the types of its components in order.
std::vector<std::string> describe(const engine::Scene& scene) {
    std::vector<std::string> out;
    for (const auto& root : scene.roots())
        root->visit(true, [&](const engine::GameObject& o) {
            std::string line = o.path() + (o.activeSelf() ? "" : " (inactive)") + ":";
            for (const auto& c : o.components()) line += std::string(" ") + typeid(*c).name();
            out.push_back(std::move(line));
            return true;
        });
    return out;
}

class SceneParity : public render_test::GlTest {};

TEST_F(SceneParity, WindowedGameHoldsTheSameObjectsAndComponentsAsHeadless) {
    render_test::GameRun headless, windowed;
    engine::RenderTarget target(160, 90);
    ASSERT_TRUE(target.valid());
    // The window loop's own drawing after every frame, into an offscreen target.
    windowed.app->setAfterFrame([&] {
        target.setActive();
        app::drawFrame(*windowed.app, renderer, {160.0f, 90.0f});
    });
    for (render_test::GameRun* run : {&headless, &windowed}) {
        run->play(1);
        run->runFor(0.5);
    }
    windowed.app->setAfterFrame(nullptr);
    engine::RenderTarget::setDefaultActive(160, 90);

    // The window drew the level: ground, trees, horse and zombies, from renderers the templates gave.
    EXPECT_GT(renderer.lastDrawList().instanceCount(), 50u);
    EXPECT_GT(headless.scene().findComponents<engine::MeshRenderer>().size(), 100u);
    const std::vector<std::string> a = describe(headless.scene()), b = describe(windowed.scene());
    EXPECT_GT(a.size(), 500u);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "object " << i;
}

}  // namespace
