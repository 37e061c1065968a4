// The ridden horse: its breathing, its gaits through the animator, and the templates the player rides.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "content/horse_templates.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/collider.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "game_flow/game_controller.h"
#include "player/first_person_controller.h"
#include "player/horse.h"
#include "support/test_app.h"
#include "weapons/weapon_controller.h"

namespace {

using engine::Animator;
using engine::GameObject;

// Checks a ridden horse at two levels: alone, with just a GameController in the scene, and under a
// player whose ride drives it. The first fixture instantiates horses from the content templates
// and watches their breathing, their animator states and their meshes. The second rebuilds a whole
// app for each saved choice of horse and measures how the walk cycle follows the player's speed.
// Game state and time scale are set directly by the tests, and since time moves only with the
// frames they run, breaths and clips can be timed exactly.
constexpr float kDt = 1.0f / 60.0f;
// The order is a contract with the animator's Random parameter, which runs from 1 to 4: a value r
// selects entry r - 1, so 1 is Idle_Graze and 4 is Idle_Stamp.
const char* const kVariants[] = {"Idle_Graze", "Idle_TailSwish", "Idle_HeadShake", "Idle_Stamp"};

class HorseTest : public ::testing::Test {
protected:
    testing_support::TestApp t;
    GameController* gc = nullptr;

    void SetUp() override {
        gc = &t.scene().createObject("GameController").addComponent<GameController>();
        t.frames(1);
    }
    engine::App& app() { return *t.app; }
    // The templates are made afresh on each call and an index outside them throws through at().
    // The horse stays in the scene until a test destroys it.
    Horse& ride(int index) {
        GameObject& h = t.scene().instantiate(content::makeHorseTemplates().at(static_cast<size_t>(index)));
        return *h.getComponent<Horse>();
    }
    static Animator& animatorOf(Horse& h) { return *h.gameObject().getComponent<Animator>(); }
    static engine::AudioSource& sourceOf(Horse& h) { return *h.gameObject().getComponent<engine::AudioSource>(); }
};

TEST_F(HorseTest, BreathingWaitsForTheRunningStateAndResumesOnTheFirstRunningTickOnceDue) {
    Horse& horse = ride(0);
    engine::AudioSource& source = sourceOf(horse);
    // Something already playing on the source goes on under the breath.
    source.clip = "horse_breath";
    source.loop = true;
    source.play();
    // Five states of 3 s each make 15 s, more than the longest wait of 10 s, so a breath is
    // overdue by the end and only the game state holds it back.
    for (int state : {GameController::START_UP, GameController::CUTSCENE, GameController::LEVEL_COMPLETED_ANIMATION,
                      GameController::LEVEL_FAILED, GameController::PAUSED}) {
        SCOPED_TRACE(state);
        gc->gameState = state;
        t.runFor(3.0);
        EXPECT_EQ(source.oneShotsPlayed(), 0);
    }
    ASSERT_LT(horse.nextBreathSoundTime, app().time().time);  // long due

    gc->gameState = GameController::RUNNING;
    t.frames(1);
    // One breath, however many were missed: the overdue time triggers once and the next is counted
    // from now, not from the old due time.
    EXPECT_EQ(source.oneShotsPlayed(), 1);
    const double now = app().time().time;
    EXPECT_GE(horse.nextBreathSoundTime, now + 5.0);
    EXPECT_LE(horse.nextBreathSoundTime, now + 10.0);
    EXPECT_TRUE(source.isPlaying());
    const auto voices = source.activeVoices();
    // The loop started above plays the same clip, so only the oneShot flag tells the breath apart
    // from it.
    EXPECT_TRUE(std::any_of(voices.begin(), voices.end(),
                            [](const auto& v) { return v.oneShot && v.clip == "horse_breath"; }));
}

TEST_F(HorseTest, BreathsComeFiveToTenGameSecondsApartSoFasterInRealTimeAtAHigherTimeScale) {
    for (float scale : {1.0f, 1.5f}) {
        SCOPED_TRACE(scale);
        Horse& horse = ride(0);
        engine::AudioSource& source = sourceOf(horse);
        gc->gameState = GameController::RUNNING;
        app().time().timeScale = scale;
        const double created = app().time().time;
        // Creation time is the first entry, so the wait before the first breath is held to the
        // same 5 to 10 s as those between breaths.
        std::vector<double> game{created}, real{app().time().unscaledTime};
        while (app().time().time < created + 150.0) {
            const int before = source.oneShotsPlayed();
            t.frames(1);
            if (source.oneShotsPlayed() != before) {
                game.push_back(app().time().time);
                real.push_back(app().time().unscaledTime);
            }
        }
        // Even at the longest gaps 14 breaths fit into 150 s, which makes 15 entries with the
        // creation time.
        ASSERT_GE(game.size(), 15u);
        const double frameGame = kDt * scale;
        double shortest = 1e9, longest = 0.0;
        for (size_t i = 1; i < game.size(); ++i) {
            const double gap = game[i] - game[i - 1];
            EXPECT_GE(gap, 5.0 - 1e-6);
            // A breath sounds on the first frame at or after its due time, so it can be late by up
            // to one frame of game time: 1/60 s at scale 1, 0.025 s at 1.5.
            EXPECT_LE(gap, 10.0 + frameGame + 1e-6);
            // Dividing by the scale gives real time: at 1.5 a gap of 6 game seconds lasts 4 real
            // ones.
            EXPECT_NEAR(real[i] - real[i - 1], gap / scale, 1e-4);
            shortest = std::min(shortest, gap);
            longest = std::max(longest, gap);
        }
        EXPECT_GT(longest - shortest, 2.0);  // drawn afresh each time, not a fixed beat
        // The horse goes before the next pass, and the frame after restoring the time scale
        // completes the change, so the second scale starts with one new horse.
        t.scene().destroy(horse.gameObject());
        app().time().timeScale = 1.0f;
        t.frames(1);
    }
}

TEST_F(HorseTest, WalkIsClearedAtCreationAndEachStopDrawsAVariantAfresh) {
    // A horse whose animator starts out walking: creation stops it.
    GameObject& bare = t.scene().createObject("Bare");
    Animator& a = bare.addComponent<Animator>();
    a.addBool("Walk", true);
    a.addInteger("Random", 0);
    // The Horse is added last because it clears Walk as it is created; the animator and its
    // parameters have to be there by then.
    Horse& horse = bare.addComponent<Horse>();
    EXPECT_FALSE(a.getBool("Walk"));

    std::vector<int> picks;
    for (int i = 0; i < 200; ++i) {
        horse.startWalking();
        EXPECT_TRUE(a.getBool("Walk"));
        horse.stopWalking();
        EXPECT_FALSE(a.getBool("Walk"));
        picks.push_back(a.getInteger("Random"));
    }
    // Over 200 stops the draw must cover 1 to 4 and nothing else. The 0 that Random started with
    // must not appear, since it names no variant.
    EXPECT_EQ(std::set<int>(picks.begin(), picks.end()), (std::set<int>{1, 2, 3, 4}));
    EXPECT_NE(std::adjacent_find(picks.begin(), picks.end()), picks.end()) << "two stops in a row may agree";
}

TEST_F(HorseTest, TemplatesStandWalkAndStopIntoTheVariantDrawn) {
    for (int index : {0, 1}) {
        Horse& horse = ride(index);
        SCOPED_TRACE(horse.gameObject().name());
        Animator& anim = animatorOf(horse);
        t.runFor(0.5);
        EXPECT_EQ(anim.currentStateName(), "Idle");

        std::set<std::string> clips;
        std::set<int> drawn;
        for (int stop = 0; stop < 6; ++stop) {
            horse.startWalking();
            t.runFor(1.0);
            ASSERT_EQ(anim.currentStateName(), "Walk");
            EXPECT_EQ(anim.currentClipName().find("Idle"), std::string_view::npos);
            // The legs swing: over a stride the foreleg sweeps through tens of degrees.
            const GameObject* leg = horse.gameObject().find("Model/Leg_FrontLeft");
            // The stride may be at any point when sampling starts, so the test keeps the largest
            // angle from this first pose over eight samples, one second in all, instead of
            // comparing two fixed moments.
            const engine::Quat start = leg->transform().localRotation();
            float sweep = 0.0f;
            for (int i = 0; i < 8; ++i) {
                t.runFor(0.125);
                sweep = std::max(sweep, engine::angleBetween(start, leg->transform().localRotation()));
            }
            EXPECT_GT(sweep, 30.0f);

            horse.stopWalking();
            // Read straight after the stop, which makes the draw; the 0.4 s that follow give the
            // animator time to blend into the state that was picked.
            const int r = anim.getInteger("Random");
            t.runFor(0.4);
            ASSERT_EQ(anim.currentStateName(), kVariants[r - 1]);
            EXPECT_NE(anim.currentClipName().find("Idle"), std::string_view::npos);
            clips.insert(std::string(anim.currentClipName()));
            drawn.insert(r);
            t.runFor(6.0);  // a variant plays once, then the horse stands
            EXPECT_EQ(anim.currentStateName(), "Idle");
        }
        // Six random stops need not show all four variants, so the counts are compared with each
        // other: draws of 1, 3, 3, 2, 1, 3 must give three different clips.
        EXPECT_EQ(clips.size(), drawn.size()) << "each variant has a clip of its own";
        t.scene().destroy(horse.gameObject());
        t.frames(1);
    }
}

TEST_F(HorseTest, BothTemplatesBuildTheirPartsInTheirOwnCoat) {
    const char* const parts[] = {"Body",         "NeckHead",      "Tail",         "Leg_FrontLeft",
                                 "Leg_FrontRight", "Leg_HindLeft", "Leg_HindRight"};
    // Collected in template order, bay first and grey second. The loop destroys neither horse, so
    // both body meshes can still be looked up after it.
    std::vector<engine::MeshId> bodies;
    for (int index : {0, 1}) {
        Horse& horse = ride(index);
        GameObject& root = horse.gameObject();
        SCOPED_TRACE(root.name());
        EXPECT_NE(root.getComponent<engine::AudioSource>(), nullptr);
        ASSERT_NE(horse.animator.get(), nullptr);
        for (const char* s : {"Idle", "Walk", "Idle_Graze", "Idle_TailSwish", "Idle_HeadShake", "Idle_Stamp"})
            EXPECT_TRUE(horse.animator->hasState(s)) << s;
        for (const char* p : {"Walk", "Random", "SpeedMultiplier"}) EXPECT_TRUE(horse.animator->hasParameter(p)) << p;
        for (const char* name : parts) {
            SCOPED_TRACE(name);
            const GameObject* part = root.find(std::string("Model/") + name);
            ASSERT_NE(part, nullptr);
            const auto* r = part->getComponent<engine::MeshRenderer>();
            ASSERT_NE(r, nullptr);
            const engine::MeshData* mesh = t.app->meshes().get(r->mesh);
            ASSERT_NE(mesh, nullptr);
            EXPECT_GT(mesh->triangleCount(), 0u);
        }
        bodies.push_back(root.find("Model/Body")->getComponent<engine::MeshRenderer>()->mesh);
    }
    ASSERT_EQ(bodies.size(), 2u);
    const engine::MeshData* bay = t.app->meshes().get(bodies[0]);
    const engine::MeshData* grey = t.app->meshes().get(bodies[1]);
    // The coat is carried by the vertex colours, so comparing the first vertex of each body is
    // enough to tell the two apart.
    EXPECT_NE(bay->vertices.front().color, grey->vertices.front().color);
}

// The player rides the horse: a flat floor, the player with its camera and weapons, a running game.
class RiddenHorseTest : public ::testing::Test {
protected:
    // Held by pointer so that build() can replace the whole app within one test.
    std::unique_ptr<testing_support::TestApp> t;
    FirstPersonController* player = nullptr;

    // With `save` false the preference is left unwritten, which is a different case from a saved
    // 0. Each call replaces the app, so `player` and anything else taken from the earlier scene
    // must not be used afterwards.
    void build(int savedHorse, bool save) {
        // The old app is destroyed before the new one is constructed; assignment alone would build
        // the second while the first still existed.
        t.reset();
        t = std::make_unique<testing_support::TestApp>();
        engine::Scene& scene = t->scene();
        // Written before the player exists, so the choice is already stored when the horse is
        // picked.
        if (save) t->app->prefs().setInt("CurrentHorse", savedHorse);
        engine::GameObject& floor = scene.createObject("Floor");
        floor.transform().setPosition({0.0f, -0.5f, 150.0f});
        floor.addComponent<engine::BoxCollider>().setSize({200.0f, 1.0f, 400.0f});
        engine::GameObject& spawn = scene.createObject("SpawnPoint");
        engine::GameObject& body = scene.createObject("Player");
        body.addComponent<engine::CharacterMover>();
        body.addComponent<engine::AudioSource>();
        player = &body.addComponent<FirstPersonController>();
        player->horseTemplates = content::makeHorseTemplates();
        engine::GameObject& cam = scene.createObject("Main Camera", &body);
        cam.setTag("MainCamera");
        cam.transform().setLocalPosition({0.0f, 2.2f, 0.0f});
        cam.addComponent<engine::Camera>();
        player->weaponController = &scene.createObject("WeaponHolder", &cam).addComponent<WeaponController>();
        auto& gc = scene.createObject("GameController").addComponent<GameController>();
        gc.player = player;
        t->frames(1);
        // As the first frame may change the state and start the walk, both are set after it, then
        // three frames let the placed rider settle on the floor.
        gc.gameState = GameController::RUNNING;
        player->stopWalking();
        player->setPlayerPosition(&spawn);
        t->frames(3);
    }
};

TEST_F(RiddenHorseTest, RidesTheSavedHorseAndTheFirstForAChoiceOutOfRange) {
    struct Case {
        const char* what;
        bool save;
        int saved;
        const char* horse;
    };
    // There are two templates, so 2 is the first index past the end. It falls back to the first
    // horse, not to the nearest valid one, which would be the grey.
    for (Case c : {Case{"nothing saved", false, 0, "Horse_Bay"}, Case{"the second", true, 1, "Horse_Grey"},
                   Case{"past the end", true, 2, "Horse_Bay"}, Case{"negative", true, -1, "Horse_Bay"}}) {
        SCOPED_TRACE(c.what);
        build(c.saved, c.save);
        ASSERT_NE(player->getHorse(), nullptr);
        EXPECT_EQ(player->getHorse()->gameObject().name(), c.horse);
    }
}

TEST_F(RiddenHorseTest, WalkAnimationSlowsWithTheRideWhileTheTimeScaleIsRaised) {
    build(0, false);
    Horse& horse = *player->getHorse();
    Animator& anim = *horse.animator;
    player->startWalking();
    // One second lets the transition into Walk finish, so the measurements below see only the walk
    // cycle.
    t->runFor(1.0);
    ASSERT_EQ(anim.currentStateName(), "Walk");
    // Walk-cycle progress per real second, at each time scale.
    auto rate = [&](float timeScale) {
        t->app->time().timeScale = timeScale;
        // Two frames let the new time scale reach the animator as a speed multiplier before the 60
        // measured frames begin.
        t->frames(2);
        const float before = anim.normalizedTime();
        t->frames(60);
        return anim.normalizedTime() - before;
    };
    const float normal = rate(1.0f);
    EXPECT_FLOAT_EQ(anim.getFloat("SpeedMultiplier"), 1.0f);
    ASSERT_GT(normal, 0.0f);
    struct Case {
        float timeScale, multiplier;
    };
    // The expected ratios are 1.5 * 0.5 = 0.75, 2 * 0.4 = 0.8 and 1 * 1 = 1. The last case shows
    // that the slowdown is lifted once the time scale returns to normal.
    for (Case c : {Case{1.5f, 0.5f}, Case{2.0f, 0.4f}, Case{1.0f, 1.0f}}) {
        SCOPED_TRACE(c.timeScale);
        const float r = rate(c.timeScale);
        EXPECT_FLOAT_EQ(anim.getFloat("SpeedMultiplier"), c.multiplier);
        // Game time runs timeScale times faster; the cycle plays m times slower in it.
        EXPECT_NEAR(r / normal, c.timeScale * c.multiplier, 1e-3f);
    }
    t->app->time().timeScale = 1.0f;
}

}  // namespace
