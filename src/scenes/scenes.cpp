/*
 * Registers the shared pictures and sounds, then a builder callback for each scene name, and
 * builds the two scenes that come before play. The builders run when a scene is made, not at
 * registration, and only fill the scene they are given.
 */
#include "scenes/scenes.h"

#include "ads/ad_mob_ads_initializer.h"
#include "ads/ad_mob_banner.h"
#include "ads/ad_platforms.h"
#include "ads/ump_manager.h"
#include "content/ad_windows.h"
#include "content/main_menu_windows.h"
#include "content/pictures.h"
#include "content/sounds.h"
#include "content/ui_builder.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/ui_system.h"

// Startup and MainMenu; "Game" is built in game_scene.cpp.
namespace scenes {

void registerScenes(engine::App& app, const content::GameContent& content) {
    content::registerGamePictures(app.pictures());
    content::sounds::registerSounds(app.clips());
    app.scenes().registerScene("Startup", [](engine::Scene& s) { buildStartup(s); });
    // The content is captured by reference, not copied, so each build of the scene reads the
    // caller's object.
    app.scenes().registerScene("MainMenu", [&content](engine::Scene& s) { buildMainMenu(s, content); });
    app.scenes().registerScene("Game", [&content](engine::Scene& s) { buildGame(s, content); });
}

void buildStartup(engine::Scene& scene) {
    engine::UiSystem::of(scene);
    content::buildSplashWindow(scene);
    scene.createObject("AdMobAdsInitializer").addComponent<AdMobAdsInitializer>();
}

void buildMainMenu(engine::Scene& scene, const content::GameContent& gameContent) {
    engine::UiSystem::of(scene);
    engine::App& app = scene.app();
    content::buildMainMenuWindows(scene, gameContent.thumbnails);
    // Consent is asked here rather than in the start-up scene, which the advertising start-up may leave
    // before the consent service has answered.
    scene.createObject("UmpManager").addComponent<UmpManager>();
    // The banner exists only on platforms that isAdvertPlatform accepts, whereas the consent
    // object above is created on every platform.
    if (isAdvertPlatform(app.platform().id()))
        scene.createObject("AdMobBanner").addComponent<AdMobBanner>().adPosition = engine::ads::AdPosition::Bottom;
}

}  // namespace scenes
