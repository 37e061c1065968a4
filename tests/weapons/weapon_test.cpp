// One gun in the player's hands: the firing loop, projectiles, magazines, reloads, the time-scale boost and
// the upgrade levels read from the saved progress.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "effects/bullet.h"
#include "engine/physics/rigid_body.h"
#include "game_flow/prefs_keys.h"
#include "weapons/weapon_rig.h"

namespace {

using weapons_testing::kReload;
using weapons_testing::WeaponRig;

// Clips played once by a sound source, with the game time each one started.
struct PlayedSounds {
    struct Entry {
        std::string clip;
        // In whatever time the caller passes to collect; the reload test passes seconds since the
        // reload was asked for.
        double at;
    };
    std::vector<Entry> entries;
    // How many of the source's one-shots are already accounted for. Set it to the current count
    // before recording, to leave out sounds played earlier.
    int seen = 0;

    // Compares the source's running count with seen and takes that many clips from the end of the
    // active one-shot voices. With 5 played, 3 seen and voices a, b, c, it adds b and then c. This
    // needs voices listed in the order they started and new ones still active, so call it after
    // each frame; a new voice that had already ended would make the index wrong.
    void collect(const engine::AudioSource& source, double now) {
        const int played = source.oneShotsPlayed();
        std::vector<std::string> shots;
        for (const auto& v : source.activeVoices())
            if (v.oneShot) shots.push_back(v.clip);
        for (int k = played - seen; k > 0; --k) entries.push_back({shots[shots.size() - static_cast<size_t>(k)], now});
        seen = played;
    }
    // Drops the times so that a test can compare the order alone.
    std::vector<std::string> clips() const {
        std::vector<std::string> out;
        for (const Entry& e : entries) out.push_back(e.clip);
        return out;
    }
};

TEST(WeaponTest, HeldTriggerShootsAtMostOncePerFrameTickAndKeepsTheFireRate) {
    struct Case {
        float fireRate, dt;
    };
    // The last case has frames five times longer than the fire rate: still one shot a frame.
    for (Case c : {Case{0.1f, 1.0f / 60.0f}, Case{0.0f, 1.0f / 60.0f}, Case{0.05f, 0.25f}}) {
        SCOPED_TRACE(testing::Message() << "fireRate " << c.fireRate << ", dt " << c.dt);
        WeaponRig rig;
        Weapon& gun = rig.armedGun([&](Weapon& w, Upgrades&) {
            w.fireRate = c.fireRate;
            // Enough for all 40 frames, so no reload falls between two shots and stretches the
            // gap.
            w.magazineCapacity = 500;
        });
        std::vector<double> shots;
        int before = gun.bullets;
        for (int i = 0; i < 40; ++i) {
            rig.controller->fire();
            rig.t.frames(1, c.dt);
            // The shots of this frame, taken from the drop in bullets.
            const int spent = before - gun.bullets;
            before = gun.bullets;
            ASSERT_LE(spent, 1) << "frame " << i;
            if (i == 0) {
                EXPECT_EQ(spent, 1) << "a fresh gun fires on the first frame the trigger is held";
            }
            if (spent == 1) shots.push_back(rig.app().time().time);
        }
        // At least two gaps are needed for the comparison below to mean something.
        ASSERT_GE(shots.size(), 3u);
        for (size_t i = 1; i < shots.size(); ++i) {
            // A shot that falls due between two frames waits for the next one, so a gap lies
            // between the fire rate and the fire rate plus one frame. At 0.1 s and 60 frames a
            // second that is 0.1 to about 0.117 s; at 0.05 s with frames of 0.25 s the limits are
            // 0.05 and 0.3 s, and the real gap is one frame.
            EXPECT_GE(shots[i] - shots[i - 1], c.fireRate - 1e-6);
            EXPECT_LE(shots[i] - shots[i - 1], c.fireRate + c.dt + 1e-6);
        }
    }
}

TEST(WeaponTest, ShotLaunchesTheGunsDamageAlongTheAimThenTheProjectileGoesAfterThreeSeconds) {
    WeaponRig rig;
    // The pitch makes the body's forward differ from a level line, so a shot that ignored the aim
    // would miss the limits below.
    rig.body->transform().setEulerAngles({20.0f, 0.0f, 0.0f});  // looking down the road
    Weapon& gun = rig.armedGun([](Weapon& w, Upgrades&) { w.damage = 37; });
    rig.controller->fire();
    rig.t.frames(1);
    rig.controller->stopFire();

    auto bullets = rig.scene().findComponents<Bullet>();
    ASSERT_EQ(bullets.size(), 1u);
    EXPECT_EQ(bullets[0]->damage, 37);
    const engine::Transform& m = gun.gameObject().child("Muzzle")->transform();
    // The projectile starts one unit behind the muzzle and 0.13 above it, measured along the
    // muzzle's own axes and not the world's.
    const engine::Vec3 spawn = m.position() - m.forward() + 0.13f * m.up();
    EXPECT_LT(glm::length(bullets[0]->transform().position() - spawn), 1e-4f);
    // The impulse: 100 along the body's forward, spread -4..2.5 along world x and 3..5 up.
    auto* body = bullets[0]->getComponent<engine::RigidBody>();
    // Velocity times mass gives back the launch impulse, as the body started from rest. Taking
    // away the 100 along the aim leaves the random spread. Read it before running more frames,
    // since later motion would change the velocity.
    const engine::Vec3 spread = body->velocity() * body->mass() - 100.0f * rig.body->transform().forward();
    EXPECT_GE(spread.x, -4.0f - 1e-3f);
    EXPECT_LE(spread.x, 2.5f + 1e-3f);
    EXPECT_GE(spread.y, 3.0f - 1e-3f);
    EXPECT_LE(spread.y, 5.0f + 1e-3f);
    EXPECT_NEAR(spread.z, 0.0f, 1e-3f);
    EXPECT_TRUE(body->continuousCollision());

    EXPECT_TRUE(rig.shake->isShaking());
    EXPECT_EQ(rig.bulletLabel->text(), std::to_string(gun.bullets));

    // The reference turns false once the object is destroyed. The raw pointers in bullets must not
    // be used after that.
    engine::Ref<engine::GameObject> shot = &bullets[0]->gameObject();
    // 2.9 s and then 0.2 s more put the two checks on either side of the three-second lifetime.
    rig.t.runFor(2.9);
    EXPECT_TRUE(shot);
    rig.t.runFor(0.2);
    EXPECT_FALSE(shot);
}

TEST(WeaponTest, PairFiresRightThenLeftFromEachHandsMuzzle) {
    WeaponRig rig;
    Weapon& gun = rig.armedGun([](Weapon& w, Upgrades&) {
        w.isDoubleWeapons = true;
        w.fireRate = 0.0f;
        // Forty bullets and no wait between shots let all eight shots fire in consecutive frames
        // without a reload.
        w.magazineCapacity = 40;
    });
    auto* clips = gun.getComponent<engine::ClipPlayer>();
    // Measured once for the whole test: the rig's clips have no curves and the camera shake leaves
    // x alone, so both muzzles keep their x. With the rig's offsets that is 0.2 + 0.1 = 0.3 on the
    // right and 0.2 - 0.5 = -0.3 on the left.
    const float rightX = gun.gameObject().child("Muzzle")->transform().position().x;
    const float leftX = gun.gameObject().child("MuzzleLeft")->transform().position().x;
    // Fires for one frame and returns the clip that is playing with the x of the new bullet. It
    // relies on findComponents listing the newest bullet last.
    auto shoot = [&] {
        rig.controller->fire();
        rig.t.frames(1);
        auto bullets = rig.scene().findComponents<Bullet>();
        return std::pair{std::string(clips->playingClip()), bullets.back()->transform().position().x};
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "after the first draw" : "after a reset");
        for (int i = 0; i < 4; ++i) {
            auto [clip, x] = shoot();
            EXPECT_EQ(clip, i % 2 == 0 ? "shoot_right1" : "shoot_left1") << "shot " << i;
            EXPECT_NEAR(x, i % 2 == 0 ? rightX : leftX, 1e-4f) << "shot " << i;
        }
        EXPECT_EQ(rig.bulletLabel->text(), std::to_string(gun.bullets));
        // After a reset the pair must begin with the right hand again, which the second round
        // checks.
        gun.resetWeapon();
    }
    // Eight frames are far shorter than a bullet's lifetime, so the bullets of both rounds are
    // still in the scene.
    EXPECT_EQ(rig.scene().findComponents<Bullet>().size(), 8u);
}

TEST(WeaponTest, DefaultGunFiresFortyFiveBulletsThenAsksForAmmoEveryFrame) {
    WeaponRig rig;
    Weapon& gun = rig.armedGun([](Weapon& w, Upgrades&) { w.fireRate = 0.0f; });
    EXPECT_EQ(gun.bullets, 15);
    EXPECT_EQ(gun.magazines, 2);
    int shots = 0;
    int before = gun.bullets;
    // Ends when the out-of-ammo message appears. The limit of 2000 frames, about 33 s, keeps a gun
    // that never runs dry from hanging the test.
    for (int i = 0; i < 2000 && !rig.outOfAmmo->activeSelf(); ++i) {
        rig.controller->fire();
        rig.t.frames(1);
        // A reload raises the count, so just a drop by one is taken as a shot. The total is the
        // loaded 15 plus two magazines of 15, which makes 45.
        if (gun.bullets == before - 1) ++shots;
        before = gun.bullets;
    }
    EXPECT_EQ(shots, 45);
    EXPECT_TRUE(rig.outOfAmmo->activeSelf());
    EXPECT_EQ(gun.bullets, 0);
    EXPECT_EQ(gun.magazines, 0);

    // Every frame the trigger is held the message comes back and the trigger is let go.
    rig.outOfAmmo->setActive(false);
    rig.controller->fire();
    rig.t.frames(1);
    EXPECT_TRUE(rig.outOfAmmo->activeSelf());
    EXPECT_FALSE(gun.bFire);

    // A picked-up magazine: the next shot attempt reloads.
    rig.controller->addMagazine();
    EXPECT_EQ(rig.magazineLabel->text(), "1");
    // With 0 bullets and one magazine the trigger starts a reload instead of showing the message.
    rig.controller->fire();
    rig.t.frames(1);
    EXPECT_TRUE(gun.reloading);
    rig.t.runFor(2.0);
    EXPECT_EQ(gun.bullets, 15);
    EXPECT_EQ(rig.bulletLabel->text(), "15");
    EXPECT_EQ(rig.magazineLabel->text(), "0");
}

TEST(WeaponTest, ReloadKeepsTheBulletsLeftRefusesTheTriggerAndRunsOnce) {
    WeaponRig rig;
    Weapon& gun = rig.armedGun([](Weapon& w, Upgrades&) { w.fireRate = 0.0f; });
    rig.holdTrigger(10);
    rig.controller->stopFire();
    ASSERT_EQ(gun.bullets, 5);
    rig.controller->reload();
    EXPECT_TRUE(gun.reloading);
    // If this call started a second reload it would use another magazine, and the count below
    // would be 0 instead of 1.
    rig.controller->reload();  // already running: nothing
    rig.controller->fire();
    EXPECT_FALSE(gun.bFire);
    for (int i = 0; i < 300 && gun.reloading; ++i) rig.t.frames(1);
    EXPECT_FALSE(gun.reloading);
    // A reload adds a full magazine to what is left: 5 + 15 = 20, above the capacity of 15.
    // Bullets are not cut back to the capacity.
    EXPECT_EQ(gun.bullets, 20);
    EXPECT_EQ(gun.magazines, 1);
    EXPECT_EQ(rig.bulletLabel->text(), "20");
    EXPECT_EQ(rig.magazineLabel->text(), "1");

    // Without a spare magazine a reload only shows the message, bullets left or not.
    gun.magazines = 0;
    rig.controller->reload();
    EXPECT_TRUE(rig.outOfAmmo->activeSelf());
    EXPECT_FALSE(gun.reloading);
    EXPECT_EQ(gun.bullets, 20);
}

TEST(WeaponTest, ReloadPlaysItsSoundsOnTimeAndLoadsAtTheEnd) {
    struct Case {
        bool pair;
        std::vector<std::string> clips;
        std::vector<double> at;  // after the reload was asked for
        // Loading comes waitAfterReload after the last sound: 0.9 + 0.2 = 1.1. A pair puts the
        // left hand's sound 0.2 s after the right's, which moves the end sound and the loading
        // back by the same 0.2 s, to 1.3.
        double end;
    };
    // R = 1, start latency 0.1, clip-in latency 0.05, end latency 0.15, then 0.2 before loading.
    const Case cases[] = {
        {false, {"reload_start", "mag_out", "mag_in", "dry_fire"}, {0.1, 0.1, 0.45, 0.9}, 1.1},
        {true, {"reload_start", "mag_out", "mag_in", "bolt", "dry_fire"}, {0.1, 0.1, 0.45, 0.65, 1.1}, 1.3},
    };
    // Short frames, because each wait can run over by a frame. The tolerances below are counted in
    // frames: 6 are 12 ms and 8 are 16 ms.
    constexpr float dt = 0.002f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pair ? "pair" : "one gun");
        WeaponRig rig;
        Weapon& gun = rig.armedGun([&](Weapon& w, Upgrades&) {
            w.isDoubleWeapons = c.pair;
            w.reloadStartSound = "reload_start";
            // Set for the single gun as well, whose expected list does not have it: the left
            // hand's sound belongs to pairs.
            w.leftClipInSound = "bolt";
            w.reloadEndSound = "dry_fire";
            w.reloadStartSoundLatency = 0.1f;
            w.clipInSoundLatency = 0.05f;
            w.reloadEndSoundLatency = 0.15f;
            w.waitAfterReload = 0.2f;
        });
        auto* source = gun.getComponent<engine::AudioSource>();
        PlayedSounds sounds;
        // Skips the sounds of the draw. It has to be read before the reload starts.
        sounds.seen = source->oneShotsPlayed();
        const double start = rig.app().time().time;
        gun.bullets = 3;
        gun.reload();
        double ended = -1.0;
        for (int i = 0; i < 2000 && ended < 0.0; ++i) {
            rig.t.frames(1, dt);
            sounds.collect(*source, rig.app().time().time - start);
            // Stays at -1 until the reload is over, which also ends the loop; a reload that never
            // ended would fail the check on the end time.
            if (!gun.reloading) ended = rig.app().time().time - start;
        }
        EXPECT_EQ(sounds.clips(), c.clips);
        // Both lengths limit the loop, as the comparison above does not stop the test when the
        // lists differ in size.
        for (size_t i = 0; i < sounds.entries.size() && i < c.at.size(); ++i)
            EXPECT_NEAR(sounds.entries[i].at, c.at[i], 6 * dt) << sounds.entries[i].clip;
        EXPECT_NEAR(ended, c.end, 8 * dt);
        // The 3 bullets left plus a magazine of 15.
        EXPECT_EQ(gun.bullets, 18);
    }
}

TEST(WeaponTest, SoundSwitchOffSilencesTheGun) {
    WeaponRig rig;
    // Saved before the gun is set up, so the switch is already off for the draw.
    rig.savePref(std::string(prefs_keys::Sounds), 0);
    Weapon& gun = rig.armedGun([](Weapon& w, Upgrades&) { w.fireRate = 0.0f; });
    // Fifteen frames empty the magazine and the next starts a one-second reload, so the count is
    // still below 15 after 20 frames. The bullet check proves that the gun really fired in
    // silence.
    rig.holdTrigger(20);  // shots and a reload
    EXPECT_EQ(gun.getComponent<engine::AudioSource>()->oneShotsPlayed(), 0);
    EXPECT_LT(gun.bullets, 15);
}

TEST(WeaponTest, UpgradeLevelFromSavedProgressSetsDamageCapacityAndReloadSpeed) {
    struct Case {
        std::optional<int> saved;
        // The level picks the table entry at level - 1, so level 2 gives 40 damage and 25 bullets,
        // and level 0 keeps the configured values. Saved values are limited to 0 to 3: 7 acts as 3
        // and -4 as 0.
        int level, damage, capacity;
        // The multiplier grows by 0.33 a level: 1 + 2 x 0.33 = 1.66. A reload runs the game at
        // that scale and a bolt cycle at three times it, 4.98, but at level 0 neither speeds
        // anything up.
        float multiplier, reloadScale, boltScale;
    };
    // Tables of three levels: damage [30, 40, 50], capacity [20, 25, 30]; configured 20 and 15.
    const Case cases[] = {
        {std::nullopt, 0, 20, 15, 1.0f, 1.0f, 1.0f},
        {0, 0, 20, 15, 1.0f, 1.0f, 1.0f},
        {2, 2, 40, 25, 1.66f, 1.66f, 4.98f},
        {7, 3, 50, 30, 1.99f, 1.99f, 5.97f},
        {-4, 0, 20, 15, 1.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved ? std::to_string(*c.saved) : "nothing saved");
        WeaponRig rig;
        const std::string key = prefs_keys::weaponUpgrade(4);
        if (c.saved) rig.savePref(key, *c.saved);
        rig.addGun();  // weaponID 0 reads another key
        rig.addGun();
        rig.addGun();
        rig.addGun();
        Weapon& gun = rig.addGun([](Weapon& w, Upgrades& up) {
            w.isBoltAction = true;
            w.boltActionSoundLatency = 0.2f;
            up.damage = {30, 40, 50};
            up.magazineCapacity = {20, 25, 30};
        });
        // The fifth gun has ID 4, matching the upgrade key above, and must also be the one drawn
        // for the controller to fire it.
        rig.savePref(std::string(prefs_keys::WeaponIndex), 4);
        rig.arm();
        EXPECT_EQ(gun.upgradeLevel, c.level);
        EXPECT_EQ(gun.damage, c.damage);
        EXPECT_EQ(gun.magazineCapacity, c.capacity);
        EXPECT_EQ(gun.bullets, c.capacity);
        EXPECT_FLOAT_EQ(gun.animationSpeedMultiplier, c.multiplier);
        // The defaults remain the configured 20 and 15 at any level, so upgrades are not stacked
        // on values already raised.
        EXPECT_EQ(gun.getDefaultDamage(), 20);
        EXPECT_EQ(gun.getDefaultMagazineCapacity(), 15);

        rig.controller->fire();
        rig.t.frames(1);
        rig.controller->stopFire();
        EXPECT_FLOAT_EQ(rig.timeScale(), c.boltScale);
        EXPECT_EQ(rig.scene().findComponents<Bullet>().at(0)->damage, c.damage);
        // The bolt cycle must have ended within this game time and put the scale back to 1, or the
        // reload check below would start from a raised scale.
        rig.t.runFor(0.25);
        EXPECT_FLOAT_EQ(rig.timeScale(), 1.0f);
        gun.reload();
        // No frame has run since the call, so the reload raises the scale at once.
        EXPECT_FLOAT_EQ(rig.timeScale(), c.reloadScale);
        rig.t.runFor(3.0);
        EXPECT_FLOAT_EQ(rig.timeScale(), 1.0f);
        // Only what applies is limited; the saved value stays.
        EXPECT_EQ(rig.app().prefs().hasKey(key), c.saved.has_value());
        if (c.saved) {
            EXPECT_EQ(rig.app().prefs().getInt(key, -100), *c.saved);
        }
    }
}

// The boost changes the time scale of the whole app, so a gun that is hidden before its reload or
// bolt cycle ends has to put it back itself.
TEST(WeaponTest, HidingAGunMidReloadOrBoltCycleNeverLeavesTheGameSpedUp) {
    struct Case {
        const char* what;
        bool bolt;
    };
    for (Case c : {Case{"reload", false}, Case{"bolt cycle", true}}) {
        SCOPED_TRACE(c.what);
        WeaponRig rig;
        // Level 2 gives scales of 1.66 and 4.98. Without an upgrade the scale would stay at 1 and
        // there would be nothing to restore.
        rig.savePref(prefs_keys::weaponUpgrade(0), 2);
        Weapon& gun = rig.addGun([&](Weapon& w, Upgrades& up) {
            w.isBoltAction = c.bolt;
            // Long enough that the cycle is still running when the gun is hidden: five frames at
            // scale 4.98 are about 0.42 s of game time.
            w.boltActionSoundLatency = 1.0f;
            up.damage = {30, 40, 50};
            up.magazineCapacity = {20, 25, 30};
        });
        // With a single gun the switch would wrap back to the same one, so a second is needed to
        // hide the first.
        Weapon& other = rig.addGun();
        rig.arm();
        if (c.bolt) {
            rig.holdTrigger(1);
            rig.controller->stopFire();
        } else {
            rig.controller->reload();
        }
        rig.t.frames(5);
        ASSERT_GT(rig.timeScale(), 1.5f);
        // Taken while the reload is running; the number must be the same long after the switch.
        const int magazines = gun.magazines;
        rig.controller->nextWeapon();  // hides the gun mid-way
        // Checked before another frame runs, so hiding the gun must restore the scale within the
        // switch itself.
        EXPECT_FLOAT_EQ(rig.timeScale(), 1.0f);
        EXPECT_FALSE(gun.gameObject().activeSelf());
        EXPECT_FALSE(gun.reloading);
        // Longer than the whole reload or bolt cycle, so anything still waiting to finish would
        // show up here.
        rig.t.runFor(3.0);
        EXPECT_FLOAT_EQ(rig.timeScale(), 1.0f);
        EXPECT_EQ(gun.magazines, magazines) << "a cut-off reload loads nothing";
        EXPECT_TRUE(other.gameObject().activeSelf());
    }
}

}  // namespace
