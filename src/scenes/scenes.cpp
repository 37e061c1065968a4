#include "scenes/scenes.h"

#include "effects/effect_templates.h"
#include "effects/particle_manager.h"
#include "ads/ad_mob_ads.h"
#include "ads/ad_mob_ads_initializer.h"
#include "ads/ad_mob_banner.h"
#include "ads/ad_platforms.h"
#include "ads/banner_while_shown.h"
#include "ads/ump_manager.h"
#include "content/ad_windows.h"
#include "content/forest_templates.h"
#include "content/horse_templates.h"
#include "content/hud_window.h"
#include "content/level_progress_window.h"
#include "content/level_template.h"
#include "content/main_menu_windows.h"
#include "content/shop_window.h"
#include "content/pictures.h"
#include "content/rider.h"
#include "content/ui_builder.h"
#include "content/weapon_templates.h"
#include "engine/audio/audio_source.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/character_mover.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/window.h"
#include "game_flow/game_controller.h"
#include "game_flow/level_end_buttons.h"
#include "game_flow/level_progress.h"
#include "player/camera_shake.h"
#include "player/first_person_controller.h"
#include "player/pllayer_breath.h"
#include "shop/item_manager.h"
#include "sound/sound_manager.h"
#include "weapons/weapon_controller.h"
#include "world/forest_generator.h"

namespace scenes {

using content::UiPlace;
using engine::Vec2;
using engine::Vec4;

namespace {
const Vec4 kBackdrop{0.05f, 0.06f, 0.05f, 0.85f};

}  // namespace

void registerScenes(engine::App& app, const content::GameContent& content) {
    content::registerGamePictures();
    app.scenes().registerScene("Startup", [](engine::Scene& s) { buildStartup(s); });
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
    if (isAdvertPlatform(app.platform().id()))
        scene.createObject("AdMobBanner").addComponent<AdMobBanner>().adPosition = engine::ads::AdPosition::Bottom;
}

void buildGame(engine::Scene& scene, const content::GameContent& gameContent) {
    engine::UiSystem::of(scene);

    // The player: body, camera and the weapon set the camera carries.
    engine::GameObject& playerObj = scene.createObject("Player");
    playerObj.setTag("Player");
    playerObj.setLayer(8);
    // The body's position is the middle of its capsule, which stands on the ground: the reach of zombies,
    // the drops' aim and the fall at death are all measured from about a rider's waist height.
    auto& body = playerObj.addComponent<engine::CharacterMover>();
    body.height = content::kRiderBodyHeight;
    body.center = engine::Vec3(0.0f);
    playerObj.addComponent<engine::AudioSource>();
    auto& player = playerObj.addComponent<FirstPersonController>();
    player.horseTemplates = content::makeHorseTemplates();
    player.m_WalkSpeed = content::kRiderWalkSpeed;
    // Eye height in the saddle.
    engine::GameObject& camera = scene.createObject("Main Camera", &playerObj);
    camera.setTag("MainCamera");
    camera.transform().setLocalPosition({0.0f, content::kRiderEyeAboveBody, 0.0f});
    camera.addComponent<engine::Camera>();
    camera.addComponent<CameraShake>();
    // The guns go in before their controller, which collects them when it is created.
    engine::GameObject& holder = scene.createObject("WeaponHolder", &camera);
    content::buildWeaponSet(scene, holder, gameContent.weapons);
    holder.addComponent<PllayerBreath>();
    auto& weaponController = holder.addComponent<WeaponController>();
    player.weaponController = &weaponController;

    scene.createObject("AdMobAds").addComponent<AdMobAds>();

    engine::GameObject& controllerObj = scene.createObject("GameController");
    auto& gc = controllerObj.addComponent<GameController>();
    gc.LevelTemplates = content::makeLevelTemplates(gameContent.levels);
    gc.player = &player;
    GameController* c = &gc;

    // Screen-space messages and marks drawn over play.
    content::buildHud(scene, gc, player, weaponController);

    // Scenery along the ride; it starts after the controller has placed the player.
    engine::GameObject& forestObj = scene.createObject("ForestGenerator");
    auto& forest = forestObj.addComponent<ForestGenerator>();
    const content::ForestTemplates& pieces = content::forestTemplates();
    forest.treeTemplates = pieces.trees;
    forest.grassTemplates = pieces.grass;
    forest.railRoadTemplates = pieces.rails;
    forest.objectTemplates = pieces.objects;

    // The shared sound effects, behind the "Sounds" switch.
    engine::GameObject& sounds = scene.createObject("SoundManager");
    sounds.addComponent<engine::AudioSource>();
    sounds.addComponent<SoundManager>();

    // Short-lived effects and the drops zombies throw to the player.
    effects::assignTemplates(scene.createObject("ParticleManager").addComponent<ParticleManager>());

    // Between levels: the level row, the shop's hints and the way into play.
    LevelProgress& progress = content::buildLevelProgressWindow(scene, gc);
    progress.gameObject().addComponent<BannerWhileShown>();

    // The level end window.
    engine::GameObject& end = content::makeWindow(scene, "LevelEndWindow");
    content::makePanel(scene, end, "Backdrop", kBackdrop);
    gc.levelEndTitleText =
        &content::makeLabel(scene, end, "Title", "", {{0.5f, 0.82f}, {0.0f, 0.0f}, {680.0f, 100.0f}}, 64);
    gc.campaignText =
        &content::makeLabel(scene, end, "CampaignText", "", {{0.5f, 0.715f}, {0.0f, 0.0f}, {900.0f, 44.0f}}, 28);
    gc.campaignText->gameObject().setActive(false);
    content::makeLabel(scene, end, "MoneyLabel", "MONEY", {{0.5f, 0.64f}, {-150.0f, 0.0f}, {260.0f, 60.0f}}, 36);
    gc.moneyText = &content::makeLabel(scene, end, "MoneyText", "0", {{0.5f, 0.64f}, {150.0f, 0.0f}, {260.0f, 60.0f}}, 36);
    engine::GameObject& lootBar = content::makeGroup(scene, end, "LootBar");
    content::makeLabel(scene, lootBar, "LootLabel", "LOOT", {{0.5f, 0.54f}, {-150.0f, 0.0f}, {260.0f, 60.0f}}, 36);
    gc.lootedMoneyText =
        &content::makeLabel(scene, lootBar, "LootedMoneyText", "0", {{0.5f, 0.54f}, {150.0f, 0.0f}, {260.0f, 60.0f}}, 36);
    gc.lootBar = &lootBar;
    content::makeButton(scene, end, "RateButton", "RATE US", {{0.5f, 0.4f}, {0.0f, 0.0f}, {280.0f, 70.0f}},
                        [c] { c->rateGame(); })
        .gameObject()
        .setActive(false);  // only a completion from level 10 on offers it
    content::makeButton(scene, end, "NextLevelButton", "NEXT LEVEL", {{0.5f, 0.22f}, {0.0f, 0.0f}, {320.0f, 90.0f}},
                        [c] { c->playNextLevel(); });
    content::makeButton(scene, end, "RestartButton", "RETRY", {{0.5f, 0.22f}, {0.0f, 0.0f}, {320.0f, 90.0f}},
                        [c] { c->restartLevel(); });
    content::makeButton(scene, end, "MainMenuButton", "MENU", {{0.5f, 0.08f}, {0.0f, 0.0f}, {280.0f, 70.0f}},
                        [c] { c->loadMainMenu(); });
    end.addComponent<LevelEndButtons>();
    content::addRewardedOffer(scene, end, gc);
    gc.levelEndWindow = &end;

    // The cutscene panel: the picture, and a tap to go on.
    engine::GameObject& cutsceneWindow = content::makeWindow(scene, "CutsceneWindow");
    engine::GameObject& panel = content::makePanel(scene, cutsceneWindow, "CutscenePanel", {0.0f, 0.0f, 0.0f, 1.0f});
    engine::GameObject& pictureObj = scene.createObject("CutsceneImage", &panel);
    pictureObj.setLayer(5);
    auto& picture = pictureObj.addComponent<engine::Image>();
    {
        auto& rt = pictureObj.addComponent<engine::RectTransform>();
        rt.setAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
        rt.setSizeDelta({0.0f, 0.0f});
    }
    content::makeButton(scene, panel, "ContinueButton", "CONTINUE", {{0.85f, 0.1f}, {0.0f, 0.0f}, {280.0f, 80.0f}},
                        [c] { c->OnGameStartRunningAfterCutscene(); });
    gc.cutsceneImage = &picture;

    // The shop, drawn over every window before it and modal: opened from the window between levels.
    ItemManager& shop = content::buildShopWindow(scene, gameContent.shop, holder);
    gc.weaponWindow = &shop.gameObject();
    progress.weaponWindow = &shop.gameObject();

    // Drawn last so it covers everything while a level comes up.
    engine::GameObject& loadingWindow = content::makeWindow(scene, "LoadingWindow");
    engine::GameObject& loading = content::makePanel(scene, loadingWindow, "LoadingImage", {0.0f, 0.0f, 0.0f, 1.0f});
    content::makeLabel(scene, loading, "Text", "LOADING...", {{0.5f, 0.5f}, {0.0f, 0.0f}, {600.0f, 80.0f}}, 48);
    gc.loadingImage = &loading;
}

}  // namespace scenes
