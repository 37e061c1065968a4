// What the player feels of a shot or a hit: the camera shake, the damage overlay and the breathing sway.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/image.h"
#include "player/camera_shake.h"
#include "player/pllayer_breath.h"
#include "player/screen_damage.h"
#include "support/test_app.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

TEST(CameraShakeTest, ShotShakeLiftsAndPullsBackForTwoFramesThenRests) {
    struct Case {
        const char* what;
        engine::Vec3 rest;
    };
    // An off-centre rest keeps its X while shaking.
    for (Case c : {Case{"centred", {0.0f, 2.2f, 0.0f}}, Case{"off centre", {0.3f, 2.2f, 0.1f}}}) {
        SCOPED_TRACE(c.what);
        testing_support::TestApp t;
        engine::GameObject& cam = t.scene().createObject("Main Camera");
        cam.transform().setLocalPosition(c.rest);
        auto& shake = cam.addComponent<CameraShake>();
        t.frames(1);
        ASSERT_EQ(shake.originalPos, c.rest);

        shake.shakeCamera(0.0f, 5.0f, 1.0f);  // ignored
        t.frames(1);
        EXPECT_EQ(cam.transform().localPosition(), c.rest);

        shake.shakeCamera(0.05f, 2.0f, 2.5f);
        bool moved = false;
        for (int frame = 0; frame < 2; ++frame) {
            t.frames(1, kDt);
            const engine::Vec3 p = cam.transform().localPosition();
            EXPECT_FLOAT_EQ(p.x, c.rest.x);
            EXPECT_GE(p.y, c.rest.y);
            EXPECT_LE(p.y, c.rest.y + 0.2f + 1e-5f);
            EXPECT_LE(p.z, c.rest.z);
            EXPECT_GE(p.z, c.rest.z - 0.3f - 1e-5f);
            moved = moved || p != c.rest;
        }
        EXPECT_TRUE(moved);
        t.frames(1, kDt);
        EXPECT_EQ(cam.transform().localPosition(), c.rest);
        EXPECT_FALSE(shake.isShaking());

        // A second shot mid-shake starts over with its own values.
        shake.shakeCamera(0.05f, 2.0f, 2.5f);
        t.frames(1, kDt);
        shake.shakeCamera(1.0f, 0.5f, 1.0f);
        EXPECT_FLOAT_EQ(shake.shakeDuration, 1.0f);
        EXPECT_FLOAT_EQ(shake.shakeAmount, 0.5f);
        t.runFor(1.1);
        EXPECT_EQ(cam.transform().localPosition(), c.rest);

        // A single-frame jolt.
        shake.shakeCameraOnce(1.0f);
        EXPECT_NE(cam.transform().localPosition(), c.rest);
        t.frames(1, kDt);
        EXPECT_EQ(cam.transform().localPosition(), c.rest);
    }
}

TEST(ScreenDamageTest, HitFlashesAtFullStrengthThenFadesOverTwoSecondsAndHides) {
    testing_support::TestApp t;
    engine::GameObject& overlay = t.scene().createObject("ScreenDamage");
    auto& image = overlay.addComponent<engine::Image>();
    image.setColor({1.0f, 0.0f, 0.0f, 0.0f});
    auto& damage = overlay.addComponent<ScreenDamage>();
    t.frames(1);  // full strength at first enable, already fading in that frame
    EXPECT_EQ(engine::Vec3(image.color()), engine::Vec3(1.0f));
    EXPECT_NEAR(image.alpha(), 1.0f - 0.5f * kDt, 1e-5f);
    t.runFor(1.0);
    EXPECT_NEAR(image.alpha(), 0.5f, 0.02f);
    damage.addDamage();  // any alpha: full again
    EXPECT_FLOAT_EQ(image.alpha(), 1.0f);
    t.runFor(1.9);
    EXPECT_TRUE(overlay.activeSelf());
    t.runFor(0.2);
    EXPECT_FALSE(overlay.activeSelf());
    // Hidden, it ignores a hit until the player shows it again.
    damage.resetColor();
    EXPECT_LT(image.alpha(), 0.05f);
    overlay.setActive(true);
    damage.resetColor();
    EXPECT_FLOAT_EQ(image.alpha(), 1.0f);
}

TEST(PllayerBreathTest, SwaysOnTheDiagonalByHalfAStepAtMost) {
    testing_support::TestApp t;
    engine::GameObject& holder = t.scene().createObject("WeaponHolder");
    const engine::Vec3 rest{0.1f, -0.2f, 0.3f};
    holder.transform().setLocalPosition(rest);
    holder.addComponent<PllayerBreath>();
    float widest = 0.0f;
    for (int i = 0; i < 240; ++i) {
        t.frames(1, kDt);
        // The last physics step began one step before the clock's fixed time.
        const double step = t.app->time().fixedTime - engine::Time::kFixedStep;
        if (step < 0.0) continue;
        const engine::Vec3 d = holder.transform().localPosition() - rest;
        const float expected = std::sin(2.0f * static_cast<float>(step)) * 0.01f;
        ASSERT_NEAR(d.x, expected, 1e-5f);
        ASSERT_NEAR(d.x, d.y, 1e-6f);
        ASSERT_FLOAT_EQ(d.z, 0.0f);
        widest = std::max(widest, std::abs(d.x));
    }
    EXPECT_LE(widest, 0.01f + 1e-6f);
    EXPECT_GT(widest, 0.009f);
}

}  // namespace
