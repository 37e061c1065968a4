#pragma once
// The player's guns built from content/weapons.json: each a weapon object with its clips, sounds, upgrade
// tables, low-poly model and "Muzzle", firing projectiles made by its bullet template.
#include <vector>

#include "content/weapon_data.h"
#include "engine/anim/clip_player.h"
#include "engine/core/template.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace content {

// Projectiles fly on their own layer, which never meets the rider who fires them.
inline constexpr int kBulletLayer = 9;

engine::Template makeBulletTemplate(const BulletData& data);
// The weapon's root is built hidden: the weapon controller shows it once it is in place.
engine::Template makeWeaponTemplate(const WeaponData& data);
// "draw", "reload" and "shoot1" (a pair: "shoot_right1" and "shoot_left1" too) over the model's parts.
std::vector<engine::AnimationClip> makeWeaponClips(const WeaponData& data);
// Every weapon under `holder` in list order, and the layer rule that keeps bullets off the holder's root
// (the player's body). Add the WeaponController to `holder` afterwards: it collects what is there.
void buildWeaponSet(engine::Scene& scene, engine::GameObject& holder, const std::vector<WeaponData>& weapons);

}  // namespace content
