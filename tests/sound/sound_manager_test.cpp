// The shared sound effects and the "Sounds" switch.
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"
#include "content/ui_builder.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "sound/sound_manager.h"
#include "sound/sound_toggle.h"
#include "support/test_app.h"

namespace {

// Plays sound effects through a manager that shares one object with an audio source, and judges
// the result by the source's one-shot count, volume and active voices. The source is added before
// the manager, and one frame runs before any test body. The "Sounds" setting in the app's prefs
// decides whether a call is heard, and the tests change it either directly or through the toggle
// button.
struct SoundManagerTest : ::testing::Test {
    testing_support::TestApp t;
    SoundManager* sounds = nullptr;
    engine::AudioSource* source = nullptr;
    void SetUp() override {
        engine::GameObject& o = t.scene().createObject("SoundManager");
        source = &o.addComponent<engine::AudioSource>();
        sounds = &o.addComponent<SoundManager>();
        t.frames(1);
    }
    // Clips started on the source, in order.
    std::vector<std::string> played() {
        std::vector<std::string> out;
        for (const auto& v : source->activeVoices())
            if (v.oneShot) out.push_back(v.clip);
        return out;
    }
};

TEST_F(SoundManagerTest, SwitchOffSilencesEverythingAndAbsentMeansOn) {
    t.app->prefs().setInt("Sounds", 0);
    // A marker value: a silenced call must return before it writes the volume, or 0.3 would be
    // lost.
    source->volume = 0.3f;
    sounds->playSound("pickup_money", 1.0f);
    sounds->playSplatterSound(1.0f);
    sounds->playRandomSoundAmongThese("hoof_1", "hoof_2", "hoof_3", 1.0f);
    sounds->playButtonClick();
    EXPECT_EQ(source->oneShotsPlayed(), 0);
    EXPECT_FLOAT_EQ(source->volume, 0.3f);
    // The rotation also stands still while sounds are off, so the silenced call does not use up a
    // turn.
    EXPECT_EQ(sounds->randomSoundIndex, 1);

    t.app->prefs().setInt("Sounds", 1);
    sounds->playSound("pickup_money", 0.5f);
    sounds->playSound("pickup_money", 1.0f);
    EXPECT_EQ(source->oneShotsPlayed(), 2);
    // Each call sets the volume of the shared source, so the later 1.0 replaces the 0.5 of the
    // call before.
    EXPECT_FLOAT_EQ(source->volume, 1.0f);
}

TEST_F(SoundManagerTest, NoClipPlaysNothing) {
    sounds->playSound("", 1.0f);
    EXPECT_EQ(source->oneShotsPlayed(), 0);
}

// The first three calls take the clips in order. After that the index is drawn at random from 1 to
// 4.
TEST_F(SoundManagerTest, RotatingClipsPlayInTurnThenFromARandomIndex) {
    for (int i = 0; i < 3; ++i) sounds->playRandomSoundAmongThese("hoof_1", "hoof_2", "hoof_3", 1.0f);
    EXPECT_EQ(played(), (std::vector<std::string>{"hoof_1", "hoof_2", "hoof_3"}));
    EXPECT_GE(sounds->randomSoundIndex, 1);
    EXPECT_LE(sounds->randomSoundIndex, 4);
    // Index 4 is a silent turn; any other index plays its clip.
    for (int i = 0; i < 30; ++i) {
        // Read before the call, because the call picks the next index. With 2 the count must rise
        // by one, with 4 it must stay the same.
        int index = sounds->randomSoundIndex;
        int before = source->oneShotsPlayed();
        sounds->playRandomSoundAmongThese("hoof_1", "hoof_2", "hoof_3", 1.0f);
        EXPECT_EQ(source->oneShotsPlayed() - before, index == 4 ? 0 : 1);
    }
}

TEST_F(SoundManagerTest, TheSoundButtonSwitchesAndSavesTheSetting) {
    engine::GameObject& window = content::makeWindow(t.scene(), "Menu");
    engine::Button& button = content::makeButton(t.scene(), window, "SoundButton", "", {}, nullptr);
    auto& toggle = button.gameObject().addComponent<SoundToggle>();
    button.addClickListener([&] { toggle.toggle(); });
    // Looks the label up afresh on each call. The button is built with an empty caption, so the
    // text seen here comes from the toggle.
    auto label = [&] { return button.gameObject().child("Text")->getComponent<engine::Text>()->text(); };
    EXPECT_EQ(label(), "SOUND: ON");
    ASSERT_TRUE(button.click());
    EXPECT_EQ(label(), "SOUND: OFF");
    // A second Prefs on the same path sees only what has reached the disk. The fallback of 1
    // differs from the expected 0, so a setting that was never saved fails the test.
    engine::Prefs reopened(t.app->prefs().path());
    EXPECT_EQ(reopened.getInt("Sounds", 1), 0);
    sounds->playSound("pickup_money", 1.0f);
    EXPECT_EQ(source->oneShotsPlayed(), 0);
    ASSERT_TRUE(button.click());
    EXPECT_EQ(t.app->prefs().getInt("Sounds", -1), 1);
}

}  // namespace
