#pragma once
#include "content/game_content.h"

namespace engine {
class App;
class Scene;
}  // namespace engine

namespace scenes {

// Registers "Startup", "MainMenu" and "Game" in build order. `content` must outlive the app's scenes.
void registerScenes(engine::App& app, const content::GameContent& content);

void buildStartup(engine::Scene& scene);
void buildMainMenu(engine::Scene& scene, const content::GameContent& content);
void buildGame(engine::Scene& scene, const content::GameContent& content);

}  // namespace scenes
