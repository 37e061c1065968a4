#pragma once
// The window between levels, shown from level 3 on.
//
// Object paths of its buttons:
//   LevelProgressWindow/StartButton      play the level
//   LevelProgressWindow/WeaponsButton    open the shop
//   LevelProgressWindow/MainMenuButton   back to the main menu
//   LevelProgressWindow/SoundButton      sound on and off

namespace engine {
class Scene;
}  // namespace engine
class GameController;
class LevelProgress;

namespace content {

// Build it before the shop, which is drawn over it. Its `weaponWindow` is set once the shop exists.
LevelProgress& buildLevelProgressWindow(engine::Scene& scene, GameController& controller);

}  // namespace content
