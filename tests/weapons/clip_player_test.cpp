// The guns' clip player: keyframed local transforms over named parts, in game time.
#include <gtest/gtest.h>

#include "engine/anim/clip_player.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "support/test_app.h"

namespace {

using engine::Vec3;

// Parts are found by their path from the gun's own object, so Magazine under Model is
// "Model/Magazine". Both time scales must give the same poses, because the clip and runFor both
// count game seconds, not frames.
TEST(ClipPlayerTest, PlaysKeysOverNamedPartsInGameTimeAndHoldsTheLastPose) {
    for (float timeScale : {1.0f, 2.0f}) {
        SCOPED_TRACE(timeScale);
        testing_support::TestApp t;
        engine::GameObject& gun = t.scene().createObject("Gun");
        engine::GameObject& model = t.scene().createObject("Model", &gun);
        engine::GameObject& magazine = t.scene().createObject("Magazine", &model);
        auto& clips = gun.addComponent<engine::ClipPlayer>();
        const engine::Quat tilt = engine::eulerToQuat({0.0f, 0.0f, 40.0f});
        // At 0.25 s Model is halfway to its 0.5 s key, so y is -0.5 and the turn is half the tilt;
        // Magazine is a quarter of the way to 2, so z is 0.5. The curve for a part that does not
        // exist must not stop the clip from playing.
        clips.addClip({"reload", 1.0f,
                       {{"Model", {{0.0f, Vec3(0.0f)}, {0.5f, {0.0f, -1.0f, 0.0f}, tilt}, {1.0f, {0.0f, -1.0f, 0.0f}, tilt}}},
                        {"Model/Magazine", {{0.0f, Vec3(0.0f)}, {1.0f, {0.0f, 0.0f, 2.0f}}}},
                        {"Model/Nowhere", {{0.0f, Vec3(5.0f)}}}}});
        EXPECT_FLOAT_EQ(clips.clipLength("reload"), 1.0f);

        t.app->time().timeScale = timeScale;
        ASSERT_TRUE(clips.play("reload"));
        // At time scale 2 a frame covers 1/30 s, so this ends after 8 frames, at about 0.267 s;
        // the tolerances below leave room for that.
        t.runFor(0.25);  // game seconds
        EXPECT_TRUE(clips.isPlaying("reload"));
        EXPECT_NEAR(model.transform().localPosition().y, -0.5f, 0.04f);
        EXPECT_NEAR(magazine.transform().localPosition().z, 0.5f, 0.04f);
        EXPECT_NEAR(engine::angleBetween(model.transform().localRotation(), engine::slerp(engine::kIdentityQuat, tilt, 0.5f)),
                    0.0f, 2.0f);
        t.runFor(0.8);
        EXPECT_FALSE(clips.isPlaying());
        EXPECT_EQ(clips.playingClip(), "");
        EXPECT_EQ(model.transform().localPosition(), Vec3(0.0f, -1.0f, 0.0f));
        EXPECT_EQ(magazine.transform().localPosition(), Vec3(0.0f, 0.0f, 2.0f));

        // Stop leaves the pose; playing again starts from the first keys.
        clips.play("reload");
        // No frame has run since play, so play itself must set the first keys.
        EXPECT_EQ(magazine.transform().localPosition(), Vec3(0.0f));
        t.runFor(0.1);
        clips.stop();
        const Vec3 held = magazine.transform().localPosition();
        t.runFor(0.3);
        EXPECT_EQ(magazine.transform().localPosition(), held);
    }
}

TEST(ClipPlayerTest, MissingClipIsLoggedOnceAndChangesNothing) {
    testing_support::TestApp t;
    engine::GameObject& gun = t.scene().createObject("Gun");
    auto& clips = gun.addComponent<engine::ClipPlayer>();
    clips.addClip({"draw", 0.5f, {}});
    ASSERT_TRUE(clips.play("draw"));
    // Capture starts once "draw" is playing, and no frame runs below, so that clip cannot end by
    // itself.
    engine::LogCapture log;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(clips.play("shoot1"));
        EXPECT_FLOAT_EQ(clips.clipLength("shoot1"), 0.0f);
    }
    EXPECT_TRUE(clips.isPlaying("draw"));
    int lines = 0;
    // Adds 1 for a line that holds the quoted name; the six calls above may leave just one such
    // line.
    for (const auto& l : log.lines()) lines += l.text.find("\"shoot1\"") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

}  // namespace
