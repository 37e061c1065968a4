/*
 * Drives one gun from trigger to reload. fire only raises a request, which frameTick turns into
 * shots no closer together than fireRate; each shot launches a projectile and uses a bullet, and
 * the last one starts a reload. Reloading, drawing and bolt cycling are timed sequences, and the
 * magazine is loaded only when the reload sequence reaches its end. Reloads and bolt cycles also
 * change the time scale of the whole game, so each way of ending them has to set it back to 1.
 * Damage and capacity come from the stored upgrade level.
 */
#include "weapons/weapon.h"

#include <algorithm>

#include "effects/bullet.h"
#include "effects/particle_manager.h"
#include "engine/anim/clip_player.h"
#include "engine/audio/audio_source.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/prefs.h"
#include "game_flow/game_controller.h"
#include "game_flow/level_stats.h"
#include "game_flow/prefs_keys.h"
#include "player/camera_shake.h"
#include "player/first_person_controller.h"
#include "weapons/upgrades.h"
#include "weapons/weapon_controller.h"

namespace {

constexpr const char* kMainCameraTag = "MainCamera";

// The shake of the main camera: the camera the gun hangs under, else the scene's.
CameraShake* mainCameraShake(engine::GameObject& from) {
    // The nearest tagged ancestor settles the search, even if it has no shake component; the scene
    // is searched only when no ancestor has the tag.
    for (engine::GameObject* o = &from; o; o = o->parent())
        if (o->compareTag(kMainCameraTag)) return o->getComponent<CameraShake>();
    CameraShake* found = nullptr;
    for (auto& root : from.scene().roots()) {
        root->visit(true, [&](const engine::GameObject& o) {
            if (o.compareTag(kMainCameraTag)) found = o.getComponent<CameraShake>();
            return found == nullptr;
        });
        if (found) break;
    }
    return found;
}

}  // namespace

// The parts are looked up once, although the gun is enabled again each time it is shown. A second
// findParts would record the current values as defaults: after spending two of five magazines,
// resetWeapon would restore three.
void Weapon::enabled() {
    if (partsFound_) return;
    partsFound_ = true;
    findParts();
}

void Weapon::findParts() {
    anim = getComponent<engine::ClipPlayer>();
    audioSource = getComponent<engine::AudioSource>();
    muzzle = gameObject().child("Muzzle");
    muzzleLeft = gameObject().child("MuzzleLeft");
    if (!muzzle) engine::log::error("Weapon '" + gameObject().name() + "' has no \"Muzzle\"; it fires from its own origin");
    if (auto* p = gameObject().getComponentInParent<FirstPersonController>(true)) player = &p->gameObject();
    weaponController = gameObject().getComponentInParent<WeaponController>(true);
    cameraShake = mainCameraShake(gameObject());

    defaultDamage = damage;
    defaultMagazineCapacity = magazineCapacity;
    defaultMagazineCount = magazines;
    defaultAnimationSpeed = 1.0f;
    animationSpeedMultiplier = 1.0f;
}

void Weapon::started() {
    bFire = false;
    reloading = false;
    weaponHand = 0;
    // Must come before the gun is filled, since an upgrade can change magazineCapacity.
    initUpgrades();
    // Filling the gun uses up no spare magazine.
    bullets = magazines >= 1 ? magazineCapacity : 0;
}

void Weapon::disabled() {
    // Hiding ends the timed sequences; the game must not stay sped up after a cut-off reload or bolt cycle.
    stopAllSequences();
    endTimeScaleBoost();
    reloading = false;
}

void Weapon::setTimeScale(float scale) { app().time().timeScale = scale; }

// Touches the game's time scale only if boostsTimeScale() reports true, so hiding an idle gun does
// not overwrite a scale set elsewhere.
void Weapon::endTimeScaleBoost() {
    if (boostsTimeScale()) setTimeScale(1.0f);
    boltCycles_ = 0;
}

// A request during a reload is dropped, not queued.
void Weapon::fire() {
    if (!reloading) bFire = true;
}

void Weapon::frameTick(float dt) {
    (void)dt;
    const double now = app().time().time;
    // A shot that leaves bullets in the gun does not clear bFire, so firing goes on at this pace.
    // With a fireRate of 0.2, a shot at 10.0 allows the next in the first frame later than 10.2.
    if (bFire && fireTime < now) {
        if (engine::ClipPlayer* a = anim.get()) a->stop();
        if (isDoubleWeapons)
            fireDouble();
        else
            fireSingle();
        // Also after a shot that found the gun empty.
        if (isBoltAction) {
            // At upgrade level 1 the multiplier is 1.33, so the bolt cycle runs the game at 3.99;
            // without an upgrade it stays at 1.
            setTimeScale(animationSpeedMultiplier > defaultAnimationSpeed ? 3.0f * animationSpeedMultiplier
                                                                          : animationSpeedMultiplier);
            ++boltCycles_;
            startSequence(boltActionSoundSequence());
        }
        fireTime = now + fireRate;
    } else {
        stopMuzzleFlash();
    }
}

// An empty gun turns the request into a reload. Otherwise the reload starts right with the last
// bullet, without waiting for another pull of the trigger.
void Weapon::fireSingle() {
    if (bullets <= 0) {
        bFire = false;
        reload();
        return;
    }
    engine::GameObject& from = muzzle ? *muzzle : gameObject();
    launchProjectile(from);
    bullets -= 1;
    if (engine::ClipPlayer* a = anim.get()) a->play("shoot1");
    playOnce(fireSound);
    if (ParticleManager* particles = ParticleManager::ins) {
        engine::Transform& m = from.transform();
        // The offset follows the muzzle's own axes, so the flash keeps its place on the gun as it
        // turns.
        const engine::Vec3 pos = m.position() - 0.1f * m.right() - 0.3f * m.forward() + 0.2f * m.up();
        particles->createMuzzleFlashParticle(&from, pos, m.rotation(), 0.15f);
    }
    if (CameraShake* shake = cameraShake.get()) shake->shakeCamera(0.05f, 2.0f, 2.5f);
    refreshBulletText();
    if (bullets == 0) reload();
}

// The hands take turns but share one bullet count: a magazine of 12 gives each hand six shots.
// Hand 0 fires from muzzle and hand 1 from muzzleLeft, or from muzzle too if there is no left one.
void Weapon::fireDouble() {
    if (bullets <= 0) {
        bFire = false;
        reload();
        return;
    }
    // Each hand fires a real projectile from its own muzzle, so a pair of guns does damage.
    engine::GameObject* handMuzzle = weaponHand == 0 ? muzzle.get() : muzzleLeft.get();
    if (!handMuzzle) handMuzzle = muzzle.get();
    engine::GameObject& from = handMuzzle ? *handMuzzle : gameObject();
    launchProjectile(from);
    bullets -= 1;
    if (engine::ClipPlayer* a = anim.get()) a->play(weaponHand == 0 ? "shoot_right1" : "shoot_left1");
    playOnce(fireSound);
    if (ParticleManager* particles = ParticleManager::ins) {
        engine::Transform& m = from.transform();
        const engine::Vec3 pos = m.position() - 0.1f * m.right() - 0.3f * m.forward() + 0.2f * m.up();
        particles->createMuzzleFlashParticle(&from, pos, m.rotation(), 0.15f);
    }
    weaponHand = weaponHand == 0 ? 1 : 0;
    refreshBulletText();
    if (bullets == 0) reload();
}

void Weapon::launchProjectile(engine::GameObject& from) {
    if (!bulletTemplate) {
        if (!missingBulletReported_)
            engine::log::error("Weapon '" + gameObject().name() + "' has no projectile template; its shots hit nothing");
        missingBulletReported_ = true;
        return;
    }
    engine::Transform& m = from.transform();
    const engine::Vec3 pos = m.position() - m.forward() + 0.13f * m.up();
    engine::GameObject& shot = scene().instantiate(bulletTemplate, pos, m.rotation());
    // Counted only once a projectile exists, so shots without a template do not enter the
    // statistics.
    if (LevelStats* stats = levelStats()) stats->shotsFired += 1;
    if (Bullet* b = shot.getComponent<Bullet>()) b->damage = damage;
    if (engine::RigidBody* body = shot.getComponent<engine::RigidBody>()) {
        engine::GameObject* aimer = player.get();
        // The shot follows the player's forward direction rather than the muzzle's, so the gun's
        // animation does not steer it. The muzzle's direction serves only when no player was found
        // above the gun.
        const engine::Vec3 f = aimer ? aimer->transform().forward() : m.forward();
        engine::Random& random = app().random();
        const float r1 = random.range(-0.5f, 0.8f);
        const float r2 = random.range(-0.2f, 0.2f);
        // Multiplied out, this is 100 along the aim, between -4 and 2.5 on x, and between 3 and 5
        // upward on y. The lift comes from subtracting r2 - 0.8, which is always negative.
        body->addForce(5.0f * (20.0f * f - engine::Vec3(r1, r2 - 0.8f, 0.0f)), engine::ForceMode::Impulse);
    }
    scene().destroy(shot, Bullet::kLifetime);
}

void Weapon::stopMuzzleFlash() {
    if (engine::GameObject* flash = muzzleFlash.get()) flash->setActive(false);
}

void Weapon::playOnce(const std::string& clip) {
    if (clip.empty()) return;
    // The guns follow the player's sound switch like every other sound of the game.
    if (app().prefs().getInt(prefs_keys::Sounds, prefs_keys::SoundsDefault) == 0) return;
    if (engine::AudioSource* source = audioSource.get()) source->playOneShot(clip);
}

void Weapon::refreshBulletText() {
    if (WeaponController* c = weaponController.get()) c->updateBulletText();
}

void Weapon::reload() {
    if (magazines <= 0) {
        if (GameController* gc = GameController::ins) gc->showOutOfAmmoMessage();
        return;
    }
    // Without this a second call would start another sequence, and one reload would use up two
    // magazines.
    if (reloading) return;
    // A hidden gun cannot run its reload sequence, which is what would end the reload.
    if (!gameObject().activeInHierarchy()) return;
    bFire = false;
    reloading = true;
    setTimeScale(animationSpeedMultiplier);
    if (engine::ClipPlayer* a = anim.get()) a->play("reload");
    startSequence(reloadSoundSequence());
}

// Waits are fractions of the reload clip plus the configured latencies. With a 2 second clip and
// no latencies, the magazine goes in at 0.6 and the end sound plays at 1.2; a pair of guns adds
// the left magazine at 1.0 and ends at 1.6. Without a clip only the latencies remain. Since the
// magazine is taken at the very end, a reload cut short costs nothing.
engine::Sequence Weapon::reloadSoundSequence() {
    const float r = anim ? anim->clipLength("reload") : 0.0f;
    co_await engine::waitSeconds(reloadStartSoundLatency);
    playOnce(reloadStartSound);
    playOnce(clipOutSound);
    co_await engine::waitSeconds(0.3f * r + clipInSoundLatency);
    playOnce(clipInSound);
    if (isDoubleWeapons) {
        co_await engine::waitSeconds(0.2f * r);
        playOnce(leftClipInSound);
    }
    co_await engine::waitSeconds(0.3f * r + reloadEndSoundLatency);
    playOnce(reloadEndSound);
    co_await engine::waitSeconds(waitAfterReload);
    reloading = false;
    loadMagazine();
    setTimeScale(1.0f);
    co_await engine::nextFrame();
}

engine::Sequence Weapon::boltActionSoundSequence() {
    co_await engine::waitSeconds(boltActionSoundLatency);
    playOnce(boltActionSound);
    // The check keeps the count from going below zero if endTimeScaleBoost has already cleared it.
    if (boltCycles_ > 0) --boltCycles_;
    setTimeScale(1.0f);
}

engine::Sequence Weapon::drawSoundSequence() {
    const float half = anim ? anim->clipLength("draw") * 0.5f : 0.0f;
    co_await engine::waitSeconds(half);
    playOnce(drawSound);
    // No magazine is used up; without a spare one the gun is left empty.
    bullets = magazines >= 1 ? magazineCapacity : 0;
    refreshBulletText();
}

void Weapon::activate() {
    // The gun must be active before the sequence starts, because a hidden gun cannot run one.
    gameObject().setActive(true);
    if (engine::ClipPlayer* a = anim.get()) a->play("draw");
    startSequence(drawSoundSequence());
}

// The request, the time scale and the reload flag are reset here directly, so this also holds for
// a gun that is already hidden.
void Weapon::deactivate() {
    bFire = false;
    endTimeScaleBoost();
    reloading = false;
    gameObject().setActive(false);
}

void Weapon::loadMagazine() {
    if (magazines < 1) return;
    // With 3 bullets left and a capacity of 8 the gun then holds 11, and one spare magazine is
    // gone.
    magazines -= 1;
    // Bullets left in the gun stay.
    bullets += magazineCapacity;
    refreshBulletText();
}

void Weapon::addMagazine() {
    if (magazines < maxMagazines) magazines += 1;
}

void Weapon::addBullets(int amount) { bullets = std::min(bullets + amount, magazineCapacity); }

// Usable before started(): the first call finds the table and also applies the stored level. The
// result is null for a gun without upgrades.
Upgrades* Weapon::getUpgrades() {
    if (!upgrades) initUpgrades();
    return upgrades.get();
}

void Weapon::initUpgrades() {
    upgrades = getComponent<Upgrades>();
    applyUpgradeLevel();
}

// The new level is read from the preferences, so it must be stored before this is called. The
// bullets in the gun are not changed.
void Weapon::OnWeaponUpgrade() {
    if (!upgrades) upgrades = getComponent<Upgrades>();
    applyUpgradeLevel();
}

void Weapon::applyUpgradeLevel() {
    int level = app().prefs().getInt(prefs_keys::weaponUpgrade(weaponID), prefs_keys::WeaponUpgradeDefault);
    Upgrades* u = upgrades.get();
    const int levels = u ? u->levelCount() : 0;
    // The stored value stays as it is: only what applies is limited.
    level = std::clamp(level, 0, levels);
    upgradeLevel = level;
    // Level 0 leaves damage, capacity and speed as they are; it does not put the defaults back.
    if (level < 1) return;
    // Level 1 uses the first entry, so level 2 reads index 1 and gets a speed multiplier of 1.66.
    const size_t i = static_cast<size_t>(level - 1);
    damage = u->damage[i];
    if (i < u->magazineCapacity.size())
        magazineCapacity = u->magazineCapacity[i];
    else
        engine::log::error("Weapon '" + gameObject().name() + "' has no magazineCapacity for upgrade level " +
                           std::to_string(level) + "; keeping " + std::to_string(magazineCapacity));
    animationSpeedMultiplier = static_cast<float>(level) * 0.33f + 1.0f;
}

void Weapon::resetWeapon() {
    // A reload under way would otherwise load a magazine into the reset gun.
    stopAllSequences();
    endTimeScaleBoost();
    bFire = false;
    reloading = false;
    weaponHand = 0;
    magazines = defaultMagazineCount;
    // The level is applied again before filling, so the gun starts with the upgraded capacity.
    initUpgrades();
    bullets = magazines >= 1 ? magazineCapacity : 0;
}
