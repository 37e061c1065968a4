#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/sequence.h"
#include "engine/core/template.h"

namespace engine {
class AudioSource;
class ClipPlayer;
class GameObject;
}  // namespace engine
class CameraShake;
class Upgrades;
class WeaponController;

// One gun of the player's weapon set. The weapon controller holds and releases its trigger; the gun fires
// projectiles at its fire rate, spends bullets, reloads from spare magazines with a raised time scale and
// applies the upgrade level bought in the shop.
//
// Its object carries a ClipPlayer with "draw", "reload" and "shoot1" (a pair of guns: "shoot_right1" and
// "shoot_left1"), an AudioSource, the Upgrades and a child "Muzzle" (a pair: "MuzzleLeft" too). Configure
// it before its object first becomes active: the configured values are captured then.
class Weapon : public engine::Component {
public:
    // Configured.
    int weaponID = 0;
    float fireRate = 0.1f;
    int damage = 20;
    bool isBoltAction = false;
    bool isDoubleWeapons = false;
    int magazines = 2;
    int magazineCapacity = 15;
    int maxMagazines = 2;
    engine::Template bulletTemplate;
    std::string boltActionSound;
    std::string drawSound;
    std::string fireSound;
    std::string reloadStartSound;
    std::string clipOutSound;
    std::string clipInSound;
    std::string reloadEndSound;
    std::string leftClipInSound;
    std::string fireEmptySound;  // carried, never played
    float drawSoundLatency = 0.0f;     // carried: the draw sound is timed by the draw clip
    float boltActionSoundLatency = 0.0f;
    float reloadStartSoundLatency = 0.0f;
    float clipOutSoundLatency = 0.0f;  // carried
    float clipInSoundLatency = 0.0f;
    float reloadEndSoundLatency = 0.0f;
    float waitAfterReload = 0.5f;
    engine::Ref<engine::GameObject> muzzleFlash;  // optional

    // Working state.
    int bullets = 0;
    engine::Ref<engine::ClipPlayer> anim;
    engine::Ref<engine::AudioSource> audioSource;
    bool bFire = false;
    double fireTime = 0.0;  // game time from which the next shot may fire
    int weaponHand = 0;     // next shot of a pair: 0 right, 1 left
    bool reloading = false;
    engine::Ref<engine::GameObject> muzzle;
    engine::Ref<engine::GameObject> muzzleLeft;
    engine::Ref<engine::GameObject> player;
    int upgradeLevel = 0;
    engine::Ref<Upgrades> upgrades;
    int defaultDamage = 20;
    int defaultMagazineCapacity = 15;
    float defaultAnimationSpeed = 1.0f;
    float animationSpeedMultiplier = 1.0f;
    int defaultMagazineCount = 2;
    engine::Ref<CameraShake> cameraShake;
    engine::Ref<WeaponController> weaponController;

    void fire();
    void stopFire() { bFire = false; }
    void reload();
    void activate();
    void deactivate();
    void loadMagazine();
    void addMagazine();
    bool canAddMagazine() const { return magazines < maxMagazines; }
    void addBullets(int amount);
    int getMagazineCount() const { return magazines; }
    int getBulletCount() const { return bullets; }
    int getDefaultDamage() const { return defaultDamage; }
    int getDefaultMagazineCapacity() const { return defaultMagazineCapacity; }
    Upgrades* getUpgrades();
    void initUpgrades();
    void OnWeaponUpgrade();
    void resetWeapon();
    // True while this gun's reload or bolt cycle holds the time scale up.
    bool boostsTimeScale() const { return reloading || boltCycles_ > 0; }

    void enabled() override;
    void disabled() override;
    void started() override;
    // The firing loop: at most one shot per frame tick.
    void frameTick(float dt) override;

private:
    void findParts();
    void applyUpgradeLevel();
    void fireSingle();
    void fireDouble();
    void launchProjectile(engine::GameObject& from);
    void stopMuzzleFlash();
    void playOnce(const std::string& clip);
    void refreshBulletText();
    void setTimeScale(float scale);
    void endTimeScaleBoost();
    engine::Sequence boltActionSoundSequence();
    engine::Sequence drawSoundSequence();
    engine::Sequence reloadSoundSequence();

    bool partsFound_ = false;
    int boltCycles_ = 0;
    bool missingBulletReported_ = false;
};
