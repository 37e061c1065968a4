#pragma once
// The window over play. Its labels, by object path:
//   HUD/LevelText, HUD/KillsLeftText                    top corners: level number, zombies left in the stretch
//   HUD/BulletCaption, HUD/BulletText                   bottom left: rounds in the gun
//   HUD/MagazineCaption, HUD/MagazineText               and spare magazines
//   HUD/HealthLabel, HUD/HealthText                     bottom right
//   HUD/Tutorial/Text                                   levels 1 and 2, at a fifth of the screen's height
//   HUD/OutOfAmmoMessage/Text
// and its marks: HUD/AimDot (always), HUD/Reticle (while the gun holds a target), HUD/HitMarker (a hit).

namespace engine {
class Scene;
}  // namespace engine
class FirstPersonController;
class GameController;
class GameHud;
class WeaponController;

namespace content {

GameHud& buildHud(engine::Scene& scene, GameController& controller, FirstPersonController& player,
                  WeaponController& weapons);

}  // namespace content
