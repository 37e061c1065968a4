// The HUD over play: level and zombies left in the stretch, the reticle while a target is held, hit marks.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/text.h"
#include "game_flow/game_controller.h"
#include "game_flow/game_hud.h"
#include "player/first_person_controller.h"
#include "support/game_run.h"
#include "zombies/zombie_ai.h"

namespace {

// Plays level 1 with the player halted and the listed zombies forced idle, so the HUD changes only
// through what a test does. A test alters game state through the controller, lets one frame pass,
// then reads labels by scene path or asks whether an element is active in the hierarchy. The frame
// matters because the HUD is compared only after it has had a chance to catch up.
class GameHudTest : public ::testing::Test {
protected:
    testing_support::GameRun game{6};
    GameController* gc = nullptr;

    void SetUp() override {
        game.play(1);
        gc = GameController::ins;
        gc->player->stopWalking();
        for (auto& z : gc->zombies) z->forceIdle = true;
    }
    std::string text(const char* path) {
        return game.scene().findPath(path)->getComponent<engine::Text>()->plainText();
    }
    bool shown(const char* path) { return game.scene().findPath(path)->activeInHierarchy(); }
    // One hit of 100000 kills the zombie at the front of the list. The frame that follows lets the
    // game settle the death, so a repeated call strikes a different zombie.
    void kill() {
        Zombie_AI* z = gc->zombies.front().get();
        z->takeHit(z->transform().position(), 100000);
        game.frames(1);
    }
};

TEST_F(GameHudTest, CountsTheZombiesLeftInEachStretch) {
    // Level 1: a first stretch of 2, then the other 3.
    EXPECT_EQ(text("HUD/LevelText"), "LEVEL 1");
    EXPECT_EQ(text("HUD/KillsLeftText"), "ZOMBIES LEFT 2");
    kill();
    EXPECT_EQ(text("HUD/KillsLeftText"), "ZOMBIES LEFT 1");
    kill();
    // The second kill empties the first stretch of 2, so the label moves on to the next stretch's
    // 3 instead of showing 0.
    EXPECT_EQ(text("HUD/KillsLeftText"), "ZOMBIES LEFT 3");
    kill();
    EXPECT_EQ(GameHud::killsLeftInStretch(), 2);
}

TEST_F(GameHudTest, ReticleShowsWhileATargetIsHeldAndEachHitMarksBriefly) {
    EXPECT_TRUE(shown("HUD/AimDot"));
    EXPECT_FALSE(shown("HUD/Reticle"));
    Zombie_AI* z = gc->zombies.front().get();
    gc->player->target = &z->gameObject();
    gc->player->targetUpdateTime = 1e9;  // held: no new query replaces it
    game.frames(1);
    EXPECT_TRUE(shown("HUD/Reticle"));
    z->bDead = true;
    game.frames(1);
    EXPECT_FALSE(shown("HUD/Reticle"));

    EXPECT_FALSE(shown("HUD/HitMarker"));
    // Raising the tally by hand stands for a hit: the marker reacts to the count changing, with no
    // shot needed, and is gone 0.2 s later.
    gc->stats.hitsByPart["Torso"] += 1;
    game.frames(1);
    EXPECT_TRUE(shown("HUD/HitMarker"));
    game.runFor(0.2);
    EXPECT_FALSE(shown("HUD/HitMarker"));
}

}  // namespace
