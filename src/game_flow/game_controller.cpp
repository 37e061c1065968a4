/*
 * Carries one level from loading to settlement as a state machine over gameState. started() reads
 * the saved level number, builds that level from its template and either waits at the progress
 * window or starts the run at once. Kills arrive through OnZombieKilled, which schedules travel to
 * the next step or ends the level. Both endings pass through beginLevelEnd, and two seconds later
 * OnLevelCompleted or OnLevelFailed moves the loot into prefs and opens the end window. The next
 * level and a retry both reload the scene, so progress passes between levels through prefs alone.
 */
#include "game_flow/game_controller.h"

#include <algorithm>

#include "ads/ad_mob_ads.h"
#include "engine/audio/audio_source.h"
#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render_settings.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/window.h"
#include "game_flow/cutscene.h"
#include "game_flow/level.h"
#include "game_flow/level_progress.h"
#include "game_flow/prefs_keys.h"
#include "player/first_person_controller.h"
#include "shop/item_manager.h"
#include "weapons/weapon_controller.h"
#include "world/forest_generator.h"
#include "zombies/zombie_ai.h"
#include "zombies/zombie_spawner.h"

namespace keys = prefs_keys;
using engine::hide;
using engine::show;

namespace {
void setText(const engine::Ref<engine::Text>& label, const std::string& text) {
    if (engine::Text* t = label.get()) t->setText(text);
}
}  // namespace

// Null while no controller exists, so callers have to check the result before they read or count.
LevelStats* levelStats() { return GameController::ins ? &GameController::ins->stats : nullptr; }

// Non-null only between the kill that finishes a step and the start of the travel, about one
// second later. A negative stepStartTime means no travel is pending.
engine::GameObject* GameController::pendingStepTarget() const {
    Level* l = level.get();
    return stepStartTime >= 0.0 && l ? l->getCurrentStepTarget() : nullptr;
}

void GameController::created() {
    app().platform().setScreenNeverSleep(true);
    ins = this;
    userRatedGame = app().prefs().getInt(keys::UserRatedGame, keys::UserRatedGameDefault);
}

void GameController::destroyed() {
    // Clears the pointer only if it is still this object's. If a new controller has already
    // registered itself, an unconditional reset would wipe the new one.
    if (ins == this) ins = nullptr;
}

void GameController::started() {
    hide(levelEndWindow.get());
    hide(levelProgressWindow.get());
    hide(weaponWindow.get());
    hide(loadingImage.get());
    hide(outOfAmmoMessage.get());
    // The picture sits inside a panel, so the parent is hidden; hiding the picture alone would
    // leave the panel on screen.
    if (engine::Image* picture = cutsceneImage.get()) hide(picture->gameObject().parent());

    zombies.clear();
    bStartOver = false;
    startOverLevel = 3;

    currentLevel = app().prefs().getInt(keys::CurrentLevel, keys::CurrentLevelDefault);
    int count = static_cast<int>(LevelTemplates.size());
    // Finishing the last level saves a number one past the list. With 10 templates a saved 11
    // becomes 10 here, so the last level is played again.
    if (currentLevel > count) currentLevel = count;

    gameState = LOADING;
    // Must come before the branch below: OnGameStartRunning looks for the Cutscene on the level
    // root that this call creates.
    loadLevel();

    // Levels 1 and 2 skip the progress window and go straight into play or their cutscene.
    if (currentLevel > 2)
        OnGameStartup();
    else
        OnGameStartRunning();
}

int GameController::templateIndexFor(int levelNumber) {
    int count = static_cast<int>(LevelTemplates.size());
    // Level numbers start at 1 and template indices at 0, so level 1 uses index 0.
    if (levelNumber <= count) return levelNumber - 1;
    // A level number past the last template: the start-over counter picks the template. Start-up clamps
    // the saved level to the template count, so loadLevel never passes one.
    startOverLevel = app().prefs().getInt(keys::StartOverLevel, keys::StartOverLevelDefault);
    // Wraps the counter back to 3 once it reaches the end of the list: with 20 templates, 19 is
    // used as it is and 20 becomes 3.
    if (startOverLevel >= count) startOverLevel = 3;
    bStartOver = true;
    // A start-over value past the list (fewer than four templates) would read outside it.
    return std::clamp(startOverLevel, 0, count - 1);
}

void GameController::loadLevel() {
    lootedMoney = 0;
    // Reset before templateIndexFor, which may set it again. A true value makes OnGameStartRunning
    // skip the cutscene.
    bStartOver = false;
    // A stored 0 would give template index -1, so anything below 1 is played as level 1.
    if (currentLevel <= 0) currentLevel = 1;
    if (currentLevel == 1) {
        app().prefs().setInt(keys::levelUnlocked(1), 1);
        app().prefs().save();
    }

    // The handles are cleared before the template check, so an early return leaves no reference to
    // the destroyed level and later code sees null.
    if (engine::GameObject* old = levelTransform.get()) scene().destroy(*old);
    levelTransform.reset();
    level.reset();
    if (LevelTemplates.empty()) {
        engine::log::error("GameController has no level templates");
        return;
    }

    int index = templateIndexFor(currentLevel);
    engine::GameObject& root = scene().instantiate(LevelTemplates[index]);
    levelTransform = root;
    level = root.getComponent<Level>();

    zombiesKilled = 0;
    zombies.clear();
    // The placed zombies that are live in the tree: those under an active "Zombies", themselves active.
    if (engine::GameObject* group = root.child("Zombies"); group && group->activeInHierarchy() && level)
        for (const engine::Ref<Zombie_AI>& ref : level->placedZombies)
            if (Zombie_AI* z = ref.get(); z && z->gameObject().activeSelf() && z->gameObject().parent() == group)
                zombies.emplace_back(z);
    // The total covers the whole level, while the list holds only zombies present now. With 6
    // placed and a spawner set to 10, the total becomes 16 below but the list starts with 6.
    totalZombies = static_cast<int>(zombies.size());

    zombieSpawner.reset();
    if (engine::GameObject* s = root.child("ZombieSpawner"))
        if (auto* spawner = s->getComponent<ZombieSpawner>()) {
            zombieSpawner = spawner;
            totalZombies += spawner->totalZombies;
        }

    spawnPoint = root.child("SpawnPoint");
    if (FirstPersonController* p = player.get()) p->setPlayerPosition(spawnPoint.get());
    // The level's ground goes once to those who ride and grow on it; its zombies got it with the level.
    if (Level* l = level.get()) {
        if (FirstPersonController* p = player.get()) p->terrain = l->terrain;
        if (ForestGenerator* f = forestGenerator.get()) f->terrain = l->terrain;
    }

    levelAmbience.reset();
    if (engine::GameObject* ambience = root.child("Ambience")) {
        levelAmbience = ambience->getComponent<engine::AudioSource>();
        if (auto* a = levelAmbience.get(); a && a->isEnabled()) a->stop();
    }

    if (engine::GameObject* flashLight = root.child("FlashLight"); flashLight && player) {
        // Reparented first, because the local position and rotation set next are relative to the
        // new parent. From here on the light belongs to the player and no longer to the level
        // root.
        flashLight->setParent(&player->gameObject(), true);
        flashLight->transform().setLocalPosition(player->transform().forward() * -0.7f);
        flashLight->transform().setLocalRotation(engine::kIdentityQuat);
    }

    auto& lighting = engine::RenderSettings::of(scene());
    if (level && level->isNight) {
        lighting.ambientColor = engine::Vec4(0.2f, 0.2f, 0.2f, 0.0f);
        lighting.nightSky = true;
        if (engine::GameObject* sun = root.child("Directional Light")) sun->setActive(false);
    } else {
        lighting.ambientColor = engine::Vec4(0.78431374f, 0.78431374f, 0.78431374f, 0.0f);
        lighting.nightSky = false;
    }

    // The tutorial is shown on levels 1 and 2 only.
    if (engine::GameObject* t = tutorial.get()) t->setActive(currentLevel < 3);
}

// Parks the game in START_UP with the progress window open. Nothing moves on until a control calls
// OnGameStartRunning.
void GameController::OnGameStartup() {
    gameState = START_UP;
    setText(levelEndTitleText, "");
    hide(levelEndWindow.get());
    show(levelProgressWindow.get());
}

// Starts the run, or shows the level's cutscene first. In the cutscene case it returns before the
// weapons and the walk are started, and OnGameStartRunningAfterCutscene has to be called to reach
// RUNNING.
void GameController::OnGameStartRunning() {
    engine::GameObject* root = levelTransform.get();
    Cutscene* cutscene = root ? root->getComponent<Cutscene>() : nullptr;
    if (cutscene && !bStartOver) {
        if (engine::Image* picture = cutsceneImage.get()) {
            picture->setPictureName(cutscene->image);
            picture->setPreserveAspect(true);
            show(picture->gameObject().parent());
        }
        gameState = CUTSCENE;
        return;
    }
    if (WeaponController* weapons = player ? player->weaponController.get() : nullptr) weapons->OnGameStarted();
    hide(levelEndWindow.get());
    // The loading image shown below covers the switch, and one second later the progress window,
    // weapon window and image are hidden together. The state is already RUNNING during that
    // second.
    invoke(&GameController::closeLevelProgressWindowDelayed, 1.0f, "closeLevelProgressWindowDelayed");
    show(loadingImage.get());
    if (player) player->startWalking();
    gameState = RUNNING;
}

void GameController::OnGameStartRunningAfterCutscene() {
    if (WeaponController* weapons = player ? player->weaponController.get() : nullptr) weapons->OnGameStarted();
    hide(levelEndWindow.get());
    invoke(&GameController::closeLevelProgressWindowDelayed, 1.0f, "closeLevelProgressWindowDelayed");
    if (engine::Image* picture = cutsceneImage.get()) hide(picture->gameObject().parent());
    show(loadingImage.get());
    // The walk stays off after a cutscene: the player moves by step travel alone.
    gameState = RUNNING;
}

void GameController::closeLevelProgressWindowDelayed() {
    hide(levelProgressWindow.get());
    hide(weaponWindow.get());
    hide(loadingImage.get());
}

// Counts the kill, then checks for a step before checking for the end. With stepKills {5, 12} and
// 20 zombies, the 5th and 12th kills start travel and the 20th ends the level. A level without
// steps reports -1, which a kill count never equals.
void GameController::OnZombieKilled(Zombie_AI* zombie) {
    zombiesKilled += 1;
    // Also drops handles whose zombie is already gone, so getZombieCount does not include them.
    std::erase_if(zombies, [&](const engine::Ref<Zombie_AI>& z) { return z.get() == zombie || !z; });
    Level* l = level.get();
    if (l && zombiesKilled == l->getCurrentStepKills()) {
        invoke(&GameController::startLevelStep, 1.0f, "startLevelStep");
        stepStartTime = app().time().time + 1.0;
        // Returns without testing the total. If the step's count equals the total, the level does
        // not end here; the end is left to checkLevelEnd.
        return;
    }
    if (zombiesKilled >= totalZombies) OnLevelCompletedAnimation();
}

// Extends the list but not totalZombies, since the spawner's full number was added when the level
// loaded. Raising the total here would count these zombies twice.
void GameController::addSpawnedZombie(Zombie_AI* zombie) {
    if (zombie) zombies.emplace_back(zombie);
}

void GameController::startLevelStep() {
    // Cleared before the early returns, so pendingStepTarget stops reporting a travel even when
    // the rider is dead and none begins.
    stepStartTime = -1.0;
    Level* l = level.get();
    if (!l) return;
    // A dead body does not ride on.
    if (player && player->bDead) return;
    // The target is read before nextStep moves the cursor. In the other order the player would be
    // sent to the following step's point.
    if (player) player->startLevelStep(l->getCurrentStepTarget());
    l->nextStep();
}

// Ends the level without a new kill, for the case where the last kill also started a step travel.
void GameController::checkLevelEnd() {
    if (zombiesKilled >= totalZombies) OnLevelCompletedAnimation();
}

void GameController::beginLevelEnd(int animationState) {
    // The first ending wins. The range covers states 5 to 8, so a failure reported during the
    // completed animation is ignored, as is a second completion. CUTSCENE is 9 and lies outside
    // it.
    if (gameState >= LEVEL_COMPLETED_ANIMATION && gameState <= LEVEL_FAILED) return;
    if (engine::GameObject* t = tutorial.get()) t->setActive(false);
    hide(outOfAmmoMessage.get());
    // Set before the two-second delay, so isGameRunning turns false at once and repeated calls
    // stop at the guard above.
    gameState = animationState;
    if (auto* a = levelAmbience.get(); a && a->isEnabled()) a->stop();
    if (player) player->stopWalking();
    if (animationState == LEVEL_COMPLETED_ANIMATION)
        invoke(&GameController::OnLevelCompleted, 2.0f, "OnLevelCompleted");
    else
        invoke(&GameController::OnLevelFailed, 2.0f, "OnLevelFailed");
}

void GameController::OnLevelCompletedAnimation() {
    // A rider who has fallen has lost, whatever the zombies dying around the body or a trigger say.
    if (player && player->bDead) return;
    beginLevelEnd(LEVEL_COMPLETED_ANIMATION);
}
void GameController::OnLevelFailedAnimation() { beginLevelEnd(LEVEL_FAILED_ANIMATION); }

void GameController::OnLevelCompleted() {
    // A second call would add the same loot to the balance again.
    if (gameState == LEVEL_COMPLETED || gameState == LEVEL_FAILED) return;
    engine::Prefs& prefs = app().prefs();
    // The level's end is one durable commit: a crash must not unlock the next level but lose the loot.
    engine::PrefsBatch levelEnd(prefs);
    showAds();
    // Set before the end window opens, because the window's buttons read this state when they are
    // enabled.
    gameState = LEVEL_COMPLETED;

    int count = static_cast<int>(LevelTemplates.size());
    // Only prefs receive the new number. currentLevel keeps the finished level, which the rate
    // button and campaign checks below rely on.
    int next = std::min(currentLevel + 1, count + 1);
    prefs.setInt(keys::CurrentLevel, next);
    prefs.save();

    startOverLevel = engine::addSaturated(startOverLevel, 1);
    prefs.setInt(keys::StartOverLevel, startOverLevel);
    prefs.save();

    // The balance is read from prefs because the money member is not loaded at start; adding to
    // the member could overwrite savings. A saved 500 and 120 looted give 620, and a sum too large
    // for an int stops at the limit instead of wrapping.
    money = engine::addSaturated(prefs.getInt(keys::Money, keys::MoneyDefault), lootedMoney);
    stats.lootBanked = lootedMoney;
    prefs.setInt(keys::Money, money);
    prefs.save();

    const engine::Culture& culture = app().culture();
    setText(moneyText, culture.formatN0(money));
    show(lootBar.get());
    setText(lootedMoneyText, culture.formatN0(lootedMoney));

    // Offered from level 10 on, until the player has pressed it once.
    if (engine::GameObject* rate = rateButton()) rate->setActive(userRatedGame == 0 && currentLevel > 9);

    setText(levelEndTitleText, "LEVEL COMPLETED");
    showLevelEndWindow();
    // After the last level NEXT LEVEL plays it again; say the campaign is over, with the run's totals.
    if (campaignText) {
        // This runs after showLevelEndWindow, which raises LevelsPlayed, so the total in the text
        // includes the play just finished.
        const bool last = currentLevel >= count;
        campaignText->gameObject().setActive(last);
        if (last)
            setText(campaignText, "CAMPAIGN COMPLETE: " + std::to_string(count) + " LEVELS IN " +
                                      culture.formatN0(prefs.getInt(keys::LevelsPlayed, keys::LevelsPlayedDefault)) +
                                      " PLAYS");
    }
    engine::log::info("Level Completed");
}

// Settles a lost level. CurrentLevel is left alone, so the reload plays the same level again.
void GameController::OnLevelFailed() {
    if (gameState == LEVEL_COMPLETED || gameState == LEVEL_FAILED) return;
    engine::Prefs& prefs = app().prefs();
    engine::PrefsBatch levelEnd(prefs);
    showAds();
    gameState = LEVEL_FAILED;
    hide(lootBar.get());

    money = prefs.getInt(keys::Money, keys::MoneyDefault);
    const engine::Culture& culture = app().culture();
    // A failed level keeps a quarter of its loot, rounded down: 103 pays 25 and 11 pays 2. At 10
    // or less nothing is paid and the loot bar stays hidden.
    if (lootedMoney > 10) {
        lootedMoney = lootedMoney / 4;
        money = engine::addSaturated(money, lootedMoney);
        stats.lootBanked = lootedMoney;
        show(lootBar.get());
        setText(lootedMoneyText, culture.formatN0(lootedMoney) + " (25%)");
    }
    prefs.setInt(keys::Money, money);
    prefs.save();

    setText(moneyText, culture.formatN0(money));
    setText(levelEndTitleText, "LEVEL FAILED");
    showLevelEndWindow();
    engine::log::info("Level failed");
}

// Shared by both endings, so LevelsPlayed counts failed plays as well as completed ones.
void GameController::showLevelEndWindow() {
    hide(levelProgressWindow.get());
    show(levelEndWindow.get());
    engine::Prefs& prefs = app().prefs();
    prefs.setInt(keys::LevelsPlayed, engine::addSaturated(prefs.getInt(keys::LevelsPlayed, keys::LevelsPlayedDefault), 1));
    prefs.save();
}

void GameController::closeLevelEndWindow() { hide(levelEndWindow.get()); }

// Levels 1 and 2 show no ads and leave the counter alone. From level 3, a stored 0 becomes 1,
// meets the threshold, requests an interstitial and is stored as 0 again. Raising the threshold
// would space the ads out.
void GameController::showAds() {
    if (currentLevel < 3) return;
    engine::Prefs& prefs = app().prefs();
    int c = engine::addSaturated(prefs.getInt(keys::AdsCounter, keys::AdsCounterDefault), 1);
    if (c >= 1) {
        if (AdMobAds::ins) AdMobAds::ins->ShowInterstitial();
        c = 0;
    }
    prefs.setInt(keys::AdsCounter, c);
    prefs.save();
}

void GameController::restartLevel() {
    show(loadingImage.get());
    app().scenes().load(scene().buildIndex());
}

// Loads the same scene as restartLevel. The level differs because OnLevelCompleted has already
// saved the next number, which started() reads after the reload.
void GameController::playNextLevel() {
    show(loadingImage.get());
    app().scenes().load(scene().buildIndex());
}

void GameController::loadMainMenu() {
    show(loadingImage.get());
    app().scenes().load("MainMenu");
}

void GameController::rateGame() {
    engine::Platform& platform = app().platform();
    using engine::PlatformId;
    if (platform.id() == PlatformId::Android)
        platform.openUrl(app().settings().get("AndroidStoreLink"));
    else if (platform.id() == PlatformId::IPhone || platform.id() == PlatformId::MacOS)
        platform.openUrl(app().settings().get("AppleStoreLink"));
    // The flag records the press, not a finished rating, and it is saved on every platform.
    app().prefs().setInt(keys::UserRatedGame, 1);
    app().prefs().save();
    userRatedGame = 1;
    hide(rateButton());
}

engine::GameObject* GameController::rateButton() const {
    engine::GameObject* window = levelEndWindow.get();
    return window ? window->child("RateButton") : nullptr;
}

void GameController::updateZombieAttackPosition(engine::GameObject* target) {
    // Copy: a zombie may die while it is told.
    auto list = zombies;
    for (auto& z : list)
        if (Zombie_AI* ai = z.get()) ai->updateAttackPosition(target);
}

void GameController::showOutOfAmmoMessage() { show(outOfAmmoMessage.get()); }

void GameController::closeOutOfAmmoMessage() {
    if (engine::GameObject* message = outOfAmmoMessage.get(); message && message->activeSelf()) hide(message);
}

void GameController::updateAvailableUpgradesAndItems() {
    if (ItemManager::ins) {
        ItemManager::ins->resetCategoryBlink();
        ItemManager::ins->resetItemBlink();
    }
    if (LevelProgress* progress = levelProgress.get()) {
        // The button's highlight is cleared first because the two calls below only ever turn it
        // on. Without this it would stay lit after the last affordable item was bought.
        progress->resetWeaponsButton();
        progress->showAvailableUpgrades();
        progress->showAvailableItems();
        // The badge counts the hints: it follows them rather than keep the count from before the shop.
        progress->showNotification();
    }
}

Level* GameController::getLevel() const { return level.get(); }

FirstPersonController* GameController::getPlayer() const { return player.get(); }
