#pragma once
// The screens that belong to adverts: the start-up splash and the rewarded offer of the level end window.
class GameController;
namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace content {

// "SplashWindow": the game's title over a picture, seen while the advertising SDK starts.
engine::GameObject& buildSplashWindow(engine::Scene& scene);
// "RewardedAdButton" in the level end window, with the offer that shows it and grants its reward.
void addRewardedOffer(engine::Scene& scene, engine::GameObject& levelEndWindow, GameController& controller);

}  // namespace content
