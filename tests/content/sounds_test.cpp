// The game's sounds: every recipe is audible, bounded, clean at its edges, of the length it declares, and
// made only when first needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "content/sounds.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "support/test_app.h"

namespace {

using engine::AudioClip;
using testing_support::TestApp;

float rms(const std::vector<float>& s, size_t from = 0) {
    double sum = 0;
    for (size_t i = from; i < s.size(); ++i) sum += double(s[i]) * s[i];
    return s.size() > from ? static_cast<float>(std::sqrt(sum / double(s.size() - from))) : 0.0f;
}

struct LibraryClip {
    const char* name;
    float minSeconds, maxSeconds;
};

// Footsteps and clicks must be short enough not to smear into the next one; ambience long enough that its
// repetition is not obvious.
const LibraryClip kLibrary[] = {
    {"hoof_1", 0.1f, 0.4f},         {"hoof_2", 0.1f, 0.4f},          {"hoof_3", 0.1f, 0.4f},
    {"hoof_4", 0.1f, 0.4f},         {"forest_day", 3.0f, 12.0f},     {"forest_night", 3.0f, 12.0f},
    {"horse_breath", 0.4f, 2.0f},   {"pistol_shot", 0.2f, 1.5f},     {"shotgun_shot", 0.3f, 2.0f},
    {"rifle_shot", 0.3f, 2.0f},     {"reload_start", 0.1f, 0.8f},    {"mag_out", 0.1f, 0.6f},
    {"mag_in", 0.1f, 0.6f},         {"bolt", 0.15f, 0.8f},           {"dry_fire", 0.03f, 0.25f},
    {"draw", 0.15f, 0.8f},          {"groan_1", 0.6f, 3.0f},         {"groan_2", 0.6f, 3.0f},
    {"groan_3", 0.6f, 3.0f},        {"zombie_hit", 0.1f, 0.6f},      {"zombie_die", 0.6f, 3.0f},
    {"gore", 0.15f, 1.0f},          {"pickup_money", 0.1f, 0.8f},    {"pickup_magazine", 0.1f, 0.6f},
    {"pickup_health", 0.2f, 1.0f},  {"button_click", 0.02f, 0.15f},  {"player_hurt", 0.15f, 0.8f},
    {"train_ambience", 3.0f, 12.0f}, {"shelter_ambience", 3.0f, 12.0f},
};

bool isLoop(const std::string& name) {
    return name.rfind("forest_", 0) == 0 || name.find("_ambience") != std::string::npos;
}

TEST(SynthLibraryTest, EveryClipIsAudibleBoundedCleanEdgedAndOfItsLength) {
    TestApp t;
    std::set<std::string> listed;
    for (const LibraryClip& c : kLibrary) {
        SCOPED_TRACE(c.name);
        listed.insert(c.name);
        const AudioClip* clip = t.app->clips().find(c.name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->name(), c.name);
        // The length is known before the clip is made, and the recipe makes exactly that much.
        EXPECT_FALSE(clip->made());
        const auto made = content::sounds::make(c.name);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->size(), clip->sampleCount());
        const std::vector<float>& s = clip->samples();
        EXPECT_TRUE(clip->made());
        EXPECT_EQ(s, *made);
        EXPECT_GE(clip->length(), c.minSeconds);
        EXPECT_LE(clip->length(), c.maxSeconds);
        float peak = 0.0f;
        for (float v : s) {
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, std::fabs(v));
        }
        EXPECT_LE(peak, 1.0f);
        EXPECT_GT(peak, 0.3f);
        EXPECT_GT(rms(s), 0.02f);
        if (!isLoop(c.name)) {  // a one-shot starts and ends at rest, or it clicks
            EXPECT_LT(std::fabs(s.front()), 0.02f);
            EXPECT_LT(std::fabs(s.back()), 0.02f);
        }
    }
    const auto& names = content::sounds::names();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), listed);
}

TEST(SynthLibraryTest, SameSeedSameSoundOtherSeedAnother) {
    for (const char* name : {"forest_night", "pistol_shot", "hoof_3", "groan_2"}) {
        SCOPED_TRACE(name);
        const auto a = content::sounds::make(name, 11), b = content::sounds::make(name, 11),
                   c = content::sounds::make(name, 12);
        ASSERT_TRUE(a && b && c);
        EXPECT_EQ(*a, *b);
        EXPECT_NE(*a, *c);
    }
    EXPECT_FALSE(content::sounds::make("no_such_sound"));
}

TEST(SynthLibraryTest, AmbienceLoopsJoinWithoutAClick) {
    TestApp t;
    for (const char* name : {"forest_day", "forest_night", "train_ambience", "shelter_ambience"}) {
        SCOPED_TRACE(name);
        const std::vector<float>& s = t.app->clips().find(name)->samples();
        // From the last sample back to the first is a step like the ones inside the clip.
        std::vector<float> steps;
        for (size_t i = 1; i < s.size(); ++i) steps.push_back(std::fabs(s[i] - s[i - 1]));
        std::sort(steps.begin(), steps.end());
        EXPECT_LE(std::fabs(s.front() - s.back()), steps[steps.size() * 999 / 1000]);
    }
}

// A silent device keeps every source's time without the samples: a level's groans and ambience cost
// nothing to start headless, yet their lengths are known.
TEST(SoundsTest, ASilentDeviceNeverMakesAClip) {
    TestApp t;
    t.app->audio().useNull();
    auto& s = t.scene().createObject("Zombie").addComponent<engine::AudioSource>();
    s.clip = "groan_2";
    s.loop = true;
    s.play();
    s.playOneShot("zombie_hit");
    t.frames(30);
    EXPECT_NEAR(s.clipLength, *content::sounds::lengthOf("groan_2"), 1e-6f);
    EXPECT_NEAR(s.time(), 0.5f, 1e-3f);
    EXPECT_FALSE(t.app->clips().find("groan_2")->made());
    EXPECT_FALSE(t.app->clips().find("zombie_hit")->made());
}

}  // namespace
