// Where the sky is drawn: above the horizon line, or the whole screen when a low sun's glow reaches below it.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/draw_list.h"
#include "engine/render/light.h"
#include "engine/render/render_settings.h"
#include "engine/render/sky.h"
#include "render_support.h"

namespace {

using engine::Vec2;
using engine::Vec3;

engine::DrawList viewFrom(const Vec3& position, float pitchDegrees, float rollDegrees, float sunElevation) {
    engine::DrawList list;
    list.hasCamera = true;
    list.screenSize = {1280.0f, 720.0f};
    list.cameraPosition = position;
    const engine::Quat rotation = engine::angleAxis(rollDegrees, Vec3(0, 0, 1)) * engine::angleAxis(pitchDegrees, Vec3(1, 0, 0));
    list.view = engine::viewMatrixFor(position, rotation);
    list.projection = engine::projectionFor(60.0f, 16.0f / 9.0f, 0.1f, 400.0f);
    list.lighting.sun = true;
    list.lighting.sunColor = {0.62f, 0.58f, 0.5f};
    const float e = glm::radians(sunElevation);
    list.lighting.sunDirection = -Vec3(0.0f, std::sin(e), std::cos(e));
    list.lighting.skyHorizon = {0.6f, 0.68f, 0.72f};
    return list;
}

// Whether the view ray through this screen point looks up.
bool looksUp(const engine::DrawList& list, Vec2 ndc) {
    const engine::Vec4 far = glm::inverse(list.projection * list.view) * engine::Vec4(ndc, 1.0f, 1.0f);
    return far.y / far.w > list.cameraPosition.y;
}

bool inside(const engine::SkyCover& c, Vec2 p) {
    for (int i = 0; i < c.cornerCount; ++i) {
        const Vec2 a = c.corners[static_cast<size_t>(i)], b = c.corners[static_cast<size_t>((i + 1) % c.cornerCount)];
        if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) < 0.0f) return false;
    }
    return c.cornerCount >= 3;
}

TEST(SkyCover, CoversTheScreenAboveTheHorizonOnlyWhenNoGlowReachesBelowIt) {
    struct Case {
        const char* name;
        float pitch, roll, sunElevation;
        int corners;  // -1: any polygon
        bool wholeScreen;
    };
    // Positive pitch looks down.
    const Case cases[] = {
        {"level view, high sun", 5.0f, 0.0f, 50.0f, 4, false},
        {"rolled view", 3.0f, 20.0f, 50.0f, -1, false},
        {"looking up, horizon below the screen", -50.0f, 0.0f, 50.0f, 4, true},
        {"looking down, horizon above the screen", 60.0f, 0.0f, 50.0f, 0, false},
        {"low sun glows under the horizon", 5.0f, 0.0f, 12.0f, 4, true},
        {"sun under the horizon", 5.0f, 0.0f, -5.0f, 4, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const engine::DrawList list = viewFrom({3.0f, 2.7f, -40.0f}, k.pitch, k.roll, k.sunElevation);
        const engine::SkyCover c = engine::skyCover(list);
        EXPECT_EQ(c.clearColor, list.lighting.skyHorizon);
        if (k.corners >= 0) {
            EXPECT_EQ(c.cornerCount, k.corners);
        }
        int mismatched = 0;
        for (float y = -0.99f; y < 1.0f; y += 0.02f) {
            for (float x = -0.99f; x < 1.0f; x += 0.02f) {
                const bool want = k.wholeScreen || looksUp(list, {x, y});
                if (inside(c, {x, y}) != want) ++mismatched;
            }
        }
        EXPECT_EQ(mismatched, 0);
    }
}

TEST(SkyCover, NoSunOrAHighOneLeavesBelowTheHorizonUnderHalfAStep) {
    EXPECT_NEAR(engine::sunGlow(1.0f), 2.12f, 1e-5f);
    EXPECT_EQ(engine::sunGlow(-0.5f), 0.0f);
    // The level's sun, 50 degrees up: at most this much glow just under the horizon.
    EXPECT_LT(engine::sunGlow(std::cos(glm::radians(50.0f))) * 0.62f, 0.5f / 255.0f);

    engine::DrawList night = viewFrom({0.0f, 2.7f, 0.0f}, 5.0f, 0.0f, 10.0f);
    night.lighting.sun = false;
    EXPECT_EQ(engine::skyCover(night).cornerCount, 4);
    EXPECT_FALSE(inside(engine::skyCover(night), {0.0f, -0.9f}));
}

class SkyFrame : public render_test::GlTest {};

// Nothing but the sky: under the horizon the frame is the horizon's colour, and the sky drawn above the
// line meets it without a seam.
TEST_F(SkyFrame, BelowTheHorizonIsTheHorizonColourAndTheSkyMeetsItWithoutASeam) {
    constexpr int W = 320, H = 180;
    testing_support::TestApp t;
    engine::Scene& s = t.scene();
    engine::GameObject& cam = s.createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.addComponent<engine::Camera>();
    cam.transform().setPosition({0.0f, 2.0f, 0.0f});
    cam.transform().setEulerAngles({8.0f, 0.0f, 0.0f});  // a little down: the horizon is above the middle
    engine::GameObject& sun = s.createObject("Directional Light");
    sun.transform().setEulerAngles({50.0f, -30.0f, 0.0f});
    sun.addComponent<engine::DirectionalLight>();
    const Vec3 horizon{0.6f, 0.68f, 0.72f};
    engine::RenderSettings::of(s).fogColor = {horizon.x, horizon.y, horizon.z, 1.0f};

    const render_test::Pixels p = render_test::drawOffscreen(renderer, s, W, H);
    const engine::DrawList& list = renderer.lastDrawList();
    ASSERT_EQ(list.lighting.skyHorizon, horizon);
    const engine::SkyCover cover = engine::skyCover(list);
    ASSERT_EQ(cover.cornerCount, 4);
    // The horizon's row from the cover's lower edge (level, no roll).
    const float horizonNdc = cover.corners[0].y;
    const int horizonRow = static_cast<int>((horizonNdc * 0.5f + 0.5f) * H);
    ASSERT_GT(horizonRow, H / 2 + 5);
    ASSERT_LT(horizonRow, H - 20);
    for (int x : {0, W / 2, W - 1}) {
        SCOPED_TRACE(x);
        for (int y : {0, horizonRow - 2}) {
            const engine::Vec4 c = p.at(x, y);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(c[k], horizon[k], 0.5f / 255.0f) << "row " << y;
        }
        // Just above the line the sky starts from the horizon colour; higher up it turns blue.
        const engine::Vec4 above = p.at(x, horizonRow + 1);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(above[k], horizon[k], 12.0f / 255.0f);
        const engine::Vec4 top = p.at(x, H - 1);
        EXPECT_GT(top.z - top.x, above.z - above.x + 0.05f);
    }
}

}  // namespace
