#pragma once
// The player's guns: content/weapons.json, {"weapons": [weapon, ...]} in shop order (weaponID = position).
//
// A weapon is an object with (required unless a default is given):
//   "name"              object name, unique, no "/"
//   "weaponID"          int, equal to the weapon's position in the list (the shop's itemID)
//   "model"             "pistol" | "pistol_pair" | "revolver" | "shotgun" | "rifle" | "sniper"
//                       ("pistol_pair" exactly when "isDoubleWeapons" is true)
//   "fireRate"          seconds between shots, > 0
//   "damage"            int >= 1
//   "magazines"         spare magazines at the start, int >= 0, at most "maxMagazines"
//   "magazineCapacity"  int >= 1
//   "maxMagazines"      int >= 1
//   "isBoltAction", "isDoubleWeapons"   bool, default false
//   "upgrades"          {"damage": [3 to 5 ints >= 1], "magazineCapacity": [ints >= 1, at least as many]};
//                       neither table falls from one level to the next, nor below the gun's own value
//   "clips"             {"draw": s, "reload": s, "shoot": s}, lengths > 0
//   "fireSound", "drawSound", "clipOutSound", "clipInSound"   sound library names
//   "reloadStartSound", "reloadEndSound", "fireEmptySound"   optional sound library names
//   "leftClipInSound"   required for a pair, "boltActionSound" required for a bolt action
//   "drawSoundLatency", "boltActionSoundLatency", "reloadStartSoundLatency", "clipOutSoundLatency",
//   "clipInSoundLatency", "reloadEndSoundLatency"   seconds >= 0, default 0
//   "waitAfterReload"   seconds >= 0, default 0.5
//   "bullet"            {"mass": 0.25 to 2.5 (the shot's impulse of 100 gives 40 to 400 m/s),
//                        "radius": > 0 (default 0.05), "color": [r, g, b, a] in 0..1}
// Every integer is at most 1000000. Unknown and repeated keys are faults. Integers may be written as 5 or 5.0.
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace content {

struct BulletData {
    float mass = 1.0f;
    float radius = 0.05f;
    engine::Vec4 color{1.0f, 0.85f, 0.35f, 1.0f};
};

struct WeaponData {
    std::string name;
    int weaponID = 0;
    std::string model;
    float fireRate = 0.1f;
    int damage = 20;
    int magazines = 2;
    int magazineCapacity = 15;
    int maxMagazines = 2;
    bool isBoltAction = false;
    bool isDoubleWeapons = false;
    std::vector<int> upgradeDamage;
    std::vector<int> upgradeMagazineCapacity;
    float drawClip = 0.6f;
    float reloadClip = 1.5f;
    float shootClip = 0.2f;
    std::string fireSound, drawSound, clipOutSound, clipInSound, reloadStartSound, reloadEndSound, fireEmptySound,
        leftClipInSound, boltActionSound;
    float drawSoundLatency = 0.0f;
    float boltActionSoundLatency = 0.0f;
    float reloadStartSoundLatency = 0.0f;
    float clipOutSoundLatency = 0.0f;
    float clipInSoundLatency = 0.0f;
    float reloadEndSoundLatency = 0.0f;
    float waitAfterReload = 0.5f;
    BulletData bullet;
};

// The shot's impulse along the aim; a bullet's muzzle speed is this over its mass.
inline constexpr float kShotImpulse = 100.0f;

// Parses the file's text. On a fault returns false, leaves `out` untouched and sets `error` to one line
// "<file>: <field> <what is wrong>", e.g. "content/weapons.json: weapons[2].fireRate = 0 is not greater than 0".
bool parseWeaponsText(const std::string& text, const std::string& file, std::vector<WeaponData>& out,
                      std::string& error);
bool loadWeapons(const std::string& path, std::vector<WeaponData>& out, std::string& error);

}  // namespace content
