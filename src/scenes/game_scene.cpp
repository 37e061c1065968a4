// The "Game" scene, built in steps. Objects are made in the order their systems rely on (the guns before
// their controller, the controller before the forest that follows the placed player) and windows in
// drawing order, each window by its own builder in src/content (content/game_windows.h).
#include "scenes/scenes.h"

#include "ads/ad_mob_ads.h"
#include "ads/banner_while_shown.h"
#include "content/forest_templates.h"
#include "content/game_windows.h"
#include "content/horse_templates.h"
#include "content/hud_window.h"
#include "content/level_progress_window.h"
#include "content/level_template.h"
#include "content/rider.h"
#include "content/shop_window.h"
#include "content/weapon_templates.h"
#include "effects/effect_templates.h"
#include "effects/particle_manager.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/character_mover.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_system.h"
#include "game_flow/game_controller.h"
#include "game_flow/level_progress.h"
#include "player/camera_shake.h"
#include "player/first_person_controller.h"
#include "player/pllayer_breath.h"
#include "shop/item_manager.h"
#include "sound/sound_manager.h"
#include "weapons/weapon_controller.h"
#include "world/forest_generator.h"

namespace scenes {

namespace {

// The player: body, camera and the weapon set the camera carries.
FirstPersonController& buildPlayer(engine::Scene& scene, const content::GameContent& gameContent) {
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
    player.weaponController = holder.addComponent<WeaponController>();
    return player;
}

GameController& buildController(engine::Scene& scene, const content::GameContent& gameContent,
                                FirstPersonController& player) {
    auto& controller = scene.createObject("GameController").addComponent<GameController>();
    controller.LevelTemplates = content::makeLevelTemplates(gameContent.levels);
    controller.player = player;
    return controller;
}

// Scenery along the ride; it starts after the controller has placed the player.
void buildForest(engine::Scene& scene, GameController& controller) {
    auto& forest = scene.createObject("ForestGenerator").addComponent<ForestGenerator>();
    const content::ForestTemplates& pieces = content::forestTemplates();
    forest.treeTemplates = pieces.trees;
    forest.grassTemplates = pieces.grass;
    forest.railRoadTemplates = pieces.rails;
    forest.objectTemplates = pieces.objects;
    controller.forestGenerator = forest;
}

// The shared sound effects behind the "Sounds" switch; short-lived effects and the drops zombies throw.
void buildSoundsAndEffects(engine::Scene& scene) {
    engine::GameObject& sounds = scene.createObject("SoundManager");
    sounds.addComponent<engine::AudioSource>();
    sounds.addComponent<SoundManager>();
    effects::assignTemplates(scene.createObject("ParticleManager").addComponent<ParticleManager>());
}

// The windows shown over play, in drawing order: each covers the ones before it (and the HUD).
void buildWindows(engine::Scene& scene, const content::GameContent& gameContent, GameController& controller,
                  WeaponController& weapons) {
    // Between levels: the level row, the shop's hints and the way into play.
    LevelProgress& progress = content::buildLevelProgressWindow(scene, controller);
    progress.gameObject().addComponent<BannerWhileShown>();
    content::buildLevelEndWindow(scene, controller);
    content::buildCutsceneWindow(scene, controller);
    // The shop, modal over every window before it: opened from the window between levels.
    ItemManager& shop = content::buildShopWindow(scene, gameContent.shop, weapons.gameObject());
    controller.weaponWindow = shop.gameObject();
    progress.weaponWindow = shop.gameObject();
    content::buildLoadingWindow(scene, controller);
}

}  // namespace

void buildGame(engine::Scene& scene, const content::GameContent& gameContent) {
    engine::UiSystem::of(scene);
    FirstPersonController& player = buildPlayer(scene, gameContent);
    scene.createObject("AdMobAds").addComponent<AdMobAds>();
    GameController& controller = buildController(scene, gameContent, player);
    WeaponController& weapons = *player.weaponController;
    content::buildHud(scene, controller, player, weapons);
    buildForest(scene, controller);
    buildSoundsAndEffects(scene);
    buildWindows(scene, gameContent, controller, weapons);
}

}  // namespace scenes
