// The weapon set: the saved weapon drawn at game start, the trigger only while the game runs, switching,
// magazines, the head-up labels, and the shipped guns in the real "Game" scene.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/state_dump.h"
#include "content/game_content.h"
#include "engine/core/log.h"
#include "game_flow/prefs_keys.h"
#include "scenes/scenes.h"
#include "sound/sound_manager.h"
#include "weapons/weapon_rig.h"

namespace {

using weapons_testing::WeaponRig;

// True when the gun at index is shown and the others are hidden; two guns shown, or none, gives
// false. Looks at each gun's own active flag, not at its parents.
bool onlyShown(const WeaponRig& rig, size_t index) {
    for (size_t i = 0; i < rig.guns.size(); ++i)
        if (rig.guns[i]->gameObject().activeSelf() != (i == index)) return false;
    return true;
}

// With three guns the valid saved values are 0 to 2. Both 3 and -1 fall back to gun 0 and log a
// line, while a missing value means gun 0 without any log.
TEST(WeaponControllerTest, GameStartDrawsTheSavedWeaponOrTheFirstForAnIndexOutsideTheList) {
    struct Case {
        std::optional<int> saved;
        int drawn;
        bool logged;
    };
    const Case cases[] = {{std::nullopt, 0, false}, {2, 2, false}, {3, 0, true}, {-1, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved ? std::to_string(*c.saved) : "nothing saved");
        WeaponRig rig;
        const std::string key(prefs_keys::WeaponIndex);
        // Saved before arm, because arm creates the controller and starts the game that reads it.
        if (c.saved) rig.savePref(key, *c.saved);
        // Three different capacities let the label tell which gun was drawn: a saved 2 must show
        // 5.
        for (int capacity : {12, 30, 5}) rig.addGun([&](Weapon& w, Upgrades&) { w.magazineCapacity = capacity; });
        engine::LogCapture log;
        rig.arm();
        EXPECT_EQ(rig.controller->weaponIndex, c.drawn);
        EXPECT_EQ(rig.controller->currentWeapon(), rig.guns[static_cast<size_t>(c.drawn)]);
        EXPECT_TRUE(onlyShown(rig, static_cast<size_t>(c.drawn)));
        EXPECT_EQ(rig.bulletLabel->text(), std::to_string(rig.guns[static_cast<size_t>(c.drawn)]->magazineCapacity));
        EXPECT_EQ(log.containsPart("WeaponIndex"), c.logged);
        // The saved choice is never rewritten.
        EXPECT_EQ(rig.app().prefs().hasKey(key), c.saved.has_value());
        if (c.saved) {
            // The default of -100 is not among the saved values, so a lost key cannot pass for
            // one.
            EXPECT_EQ(rig.app().prefs().getInt(key, -100), *c.saved);
        }
    }
}

TEST(WeaponControllerTest, EveryGameStartDrawsTheGunAgain) {
    WeaponRig rig;
    Weapon& gun = rig.armedGun([](Weapon& w, Upgrades&) { w.fireRate = 0.0f; });
    // With a fire rate of 0 each held frame is one shot, so 15 bullets become 11.
    rig.holdTrigger(4);
    rig.controller->stopFire();
    ASSERT_EQ(gun.bullets, 11);
    rig.controller->OnGameStarted();
    // Read before any frame runs: the draw clip has to start within the call itself.
    EXPECT_EQ(gun.getComponent<engine::ClipPlayer>()->playingClip(), "draw");
    rig.t.runFor(weapons_testing::kDraw);
    EXPECT_EQ(gun.bullets, 15);
    EXPECT_EQ(gun.magazines, 2) << "refilling at the draw uses no magazine";

    // Without a spare magazine the draw leaves the gun empty.
    gun.magazines = 0;
    // The gun still holds the 15 bullets of the last draw. They do not carry over: with no
    // magazine left the new draw ends at 0.
    rig.controller->OnGameStarted();
    rig.t.runFor(weapons_testing::kDraw);
    EXPECT_EQ(gun.bullets, 0);
    EXPECT_EQ(rig.bulletLabel->text(), "0");
}

// The gun's bFire and the controller's firing() are separate flags, so both are checked each time.
// A press is refused outside RUNNING, but a release must pass in any state; otherwise a trigger
// held when the level fails would stay down.
TEST(WeaponControllerTest, TriggerPassesOnlyWhileTheGameRunsAndAlwaysLetsGo) {
    WeaponRig rig;
    Weapon& gun = rig.armedGun();
    for (int state : {GameController::PAUSED, GameController::CUTSCENE, GameController::LEVEL_COMPLETED}) {
        rig.gc->gameState = state;
        rig.controller->fire();
        EXPECT_FALSE(gun.bFire) << state;
        EXPECT_FALSE(rig.controller->firing()) << state;
    }
    rig.gc->gameState = GameController::RUNNING;
    rig.controller->fire();
    EXPECT_TRUE(gun.bFire);
    rig.gc->gameState = GameController::LEVEL_FAILED;
    rig.controller->stopFire();
    EXPECT_FALSE(gun.bFire);
    EXPECT_FALSE(rig.controller->firing());
}

TEST(WeaponControllerTest, SwitchingWrapsForwardButStopsAtTheFirstGoingBack) {
    WeaponRig rig;
    for (int i = 0; i < 3; ++i) rig.addGun();
    // Starting at the last of three guns makes the first step forward the wrap from 2 to 0. A step
    // back from 0 then stays at 0 instead of going to 2.
    rig.savePref(std::string(prefs_keys::WeaponIndex), 2);
    rig.arm();
    rig.controller->nextWeapon();
    EXPECT_EQ(rig.controller->weaponIndex, 0);
    EXPECT_TRUE(onlyShown(rig, 0));
    rig.controller->previousWeapon();
    EXPECT_EQ(rig.controller->weaponIndex, 0);
    rig.controller->nextWeapon();
    EXPECT_EQ(rig.controller->weaponIndex, 1);
    EXPECT_TRUE(onlyShown(rig, 1));
    EXPECT_EQ(rig.app().prefs().getInt(prefs_keys::WeaponIndex, -1), 2) << "switching saves nothing";
}

TEST(WeaponControllerTest, LabelsAreItsPlainNumbersAndAPickupAlwaysSounds) {
    WeaponRig rig;
    engine::GameObject& sounds = rig.scene().createObject("SoundManager");
    auto& source = sounds.addComponent<engine::AudioSource>();
    sounds.addComponent<SoundManager>();
    // The gun starts with 2 magazines, so a limit of 3 leaves room for exactly one pickup.
    Weapon& gun = rig.armedGun([](Weapon& w, Upgrades&) { w.maxMagazines = 3; });

    // 1234 shows that no thousands separator is added, and 0 that an empty gun still gets a digit.
    // The bullets are set directly, so the label needs an explicit update.
    for (int n : {15, 1234, 0}) {
        gun.bullets = n;
        rig.controller->updateBulletText();
        EXPECT_EQ(rig.bulletLabel->text(), std::to_string(n));
    }
    EXPECT_EQ(rig.magazineLabel->text(), "2");
    rig.controller->addMagazine();
    // The count stays at 3, yet the pickup sound plays for this call too, which makes two
    // one-shots in all.
    rig.controller->addMagazine();  // full: refused
    EXPECT_EQ(gun.magazines, 3);
    EXPECT_FALSE(rig.controller->canAddMagazine());
    EXPECT_EQ(rig.magazineLabel->text(), "3");
    EXPECT_EQ(source.oneShotsPlayed(), 2);
}

TEST(WeaponSetInGameTest, ShippedGunsHangUnderTheCameraAndTheSavedOneIsDrawnWithItsLabels) {
    content::GameContent gameContent;
    std::string error;
    ASSERT_TRUE(content::loadGameContent(UT_CONTENT_DIR, gameContent, error)) << error;
    testing_support::TestApp t;
    // Has to be set before the scene loads, since the game starts during the run below and draws
    // the saved gun then.
    t.app->prefs().setInt(prefs_keys::WeaponIndex, 3);
    scenes::registerScenes(*t.app, gameContent);
    t.app->scenes().loadNow("Game");
    t.runFor(1.0);  // level 1 starts at once; the draw ends

    engine::Scene& scene = *t.app->activeScene();
    auto* controller = scene.findComponent<WeaponController>();
    ASSERT_NE(controller, nullptr);
    // The full path matters because the guns take their place from the holder and the holder from
    // the camera, so they follow the view and its shake.
    EXPECT_EQ(controller->gameObject().path(), "Player/Main Camera/WeaponHolder");
    ASSERT_EQ(controller->weapons.size(), gameContent.weapons.size());
    for (size_t i = 0; i < controller->weapons.size(); ++i) {
        EXPECT_EQ(controller->weapons[i]->weaponID, static_cast<int>(i));
        // Just the saved gun, number 3, may be active; the others wait hidden.
        EXPECT_EQ(controller->weapons[i]->gameObject().activeSelf(), i == 3);
    }
    const Weapon& rifle = *controller->weapons[3];
    EXPECT_EQ(rifle.bullets, gameContent.weapons[3].magazineCapacity);
    const std::string bullets = std::to_string(rifle.bullets);
    const std::string magazines = std::to_string(rifle.magazines);
    EXPECT_EQ(scene.findPath("HUD/BulletText")->getComponent<engine::Text>()->text(), bullets);
    EXPECT_EQ(scene.findPath("HUD/MagazineText")->getComponent<engine::Text>()->text(), magazines);

    const std::string state = app::dumpState(*t.app);
    // Written out as text, so the order of the keys and the absence of spaces in the dump are part
    // of what is checked.
    const std::string weapon =
        "\"weapon\":{\"index\":3,\"bullets\":" + bullets + ",\"magazines\":" + magazines + "}";
    ASSERT_NE(state.find(weapon), std::string::npos) << state;
    // Whatever reads the dump finds the player before the weapon; moving either one breaks this.
    EXPECT_LT(state.find("\"player\""), state.find(weapon));
}

}  // namespace
