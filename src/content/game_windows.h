#pragma once
// Builders of the "Game" scene's windows shown between levels and over play, one per window, each in its
// own file (level_end_window.cpp, ...); the HUD, the level progress window and the shop have their own
// headers. Each wires its labels and buttons into the components given.
//
// "LevelEndWindow" (level_end_window.cpp): the title, the money and the loot of the level just ended;
//   LevelEndWindow/NextLevelButton after a completion, LevelEndWindow/RestartButton after a failure,
//   LevelEndWindow/RateButton (offered after a completion from level 10 on), LevelEndWindow/MainMenuButton.
// "CutsceneWindow" (cutscene_window.cpp): a level's cutscene picture over the whole screen and
//   CutsceneWindow/CutscenePanel/ContinueButton to go on into play.
// "LoadingWindow" (loading_window.cpp): black with "LOADING..." while a level comes up; built last so it
//   covers every window.

namespace engine {
class Scene;
}  // namespace engine
class GameController;

namespace content {

void buildLevelEndWindow(engine::Scene& scene, GameController& controller);
void buildCutsceneWindow(engine::Scene& scene, GameController& controller);
void buildLoadingWindow(engine::Scene& scene, GameController& controller);

}  // namespace content
