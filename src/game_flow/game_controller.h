#pragma once
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/template.h"
#include "game_flow/level_stats.h"

namespace engine {
class AudioSource;
class GameObject;
class Image;
class Text;
}  // namespace engine
class FirstPersonController;
class ForestGenerator;
class Level;
class LevelProgress;
class ZombieSpawner;
class Zombie_AI;

// The spine of "Game": loads the level, runs the game state machine, counts kills, starts steps and
// settles the level's money.
class GameController : public engine::Component {
public:
    static constexpr int PAUSED = 0;
    static constexpr int LOADING = 1;
    static constexpr int START_UP = 2;
    static constexpr int START_RUNNING = 3;
    static constexpr int RUNNING = 4;
    static constexpr int LEVEL_COMPLETED_ANIMATION = 5;
    static constexpr int LEVEL_COMPLETED = 6;
    static constexpr int LEVEL_FAILED_ANIMATION = 7;
    static constexpr int LEVEL_FAILED = 8;
    static constexpr int CUTSCENE = 9;

    static inline GameController* ins = nullptr;

    // Scene references, set when the scene is built.
    std::vector<engine::Template> LevelTemplates;
    engine::Ref<FirstPersonController> player;
    engine::Ref<engine::GameObject> levelEndWindow;
    engine::Ref<engine::GameObject> levelProgressWindow;
    engine::Ref<engine::GameObject> lootBar;
    engine::Ref<engine::GameObject> weaponWindow;
    engine::Ref<engine::Text> moneyText;
    engine::Ref<engine::Text> lootedMoneyText;
    engine::Ref<engine::Text> levelEndTitleText;
    engine::Ref<engine::Text> campaignText;  // on the level end window, shown when the last level is completed
    engine::Ref<LevelProgress> levelProgress;
    engine::Ref<engine::GameObject> tutorial;
    engine::Ref<engine::GameObject> loadingImage;
    engine::Ref<engine::GameObject> outOfAmmoMessage;
    engine::Ref<engine::Image> cutsceneImage;
    engine::Ref<ForestGenerator> forestGenerator;

    // Working state.
    int gameState = PAUSED;
    int currentLevel = 1;
    engine::Ref<Level> level;
    engine::Ref<engine::GameObject> levelTransform;
    engine::Ref<engine::GameObject> spawnPoint;
    engine::Ref<engine::AudioSource> levelAmbience;
    engine::Ref<ZombieSpawner> zombieSpawner;
    std::vector<engine::Ref<Zombie_AI>> zombies;
    int totalZombies = 0;
    int zombiesKilled = 0;
    int lootedMoney = 0;
    int money = 0;
    int userRatedGame = 0;
    int startOverLevel = 3;
    bool bStartOver = false;
    LevelStats stats;
    double stepStartTime = -1.0;  // when the step travel asked for by the last kill begins; -1: none pending

    void created() override;
    void started() override;
    void destroyed() override;

    bool isGameRunning() const { return gameState == RUNNING; }
    // The level end window is up and "Money" holds this level's loot.
    bool isLootBanked() const { return gameState == LEVEL_COMPLETED || gameState == LEVEL_FAILED; }
    void OnZombieKilled(Zombie_AI* zombie);
    void addSpawnedZombie(Zombie_AI* zombie);
    void OnLevelCompletedAnimation();
    void OnLevelFailedAnimation();
    void updateZombieAttackPosition(engine::GameObject* target);
    void showOutOfAmmoMessage();
    void closeOutOfAmmoMessage();
    void updateAvailableUpgradesAndItems();

    // Bound to controls.
    void OnGameStartRunning();
    void OnGameStartRunningAfterCutscene();
    void restartLevel();
    void playNextLevel();
    void loadMainMenu();
    void rateGame();
    void closeLevelEndWindow();
    void checkLevelEnd();

    Level* getLevel() const;
    engine::GameObject* getSpawnPoint() const { return spawnPoint.get(); }
    int getCurrentLevel() const { return currentLevel; }
    FirstPersonController* getPlayer() const;
    int getZombieCount() const { return static_cast<int>(zombies.size()); }
    // The target of the step travel that is about to start, or null.
    engine::GameObject* pendingStepTarget() const;

    // Delayed calls.
    void startLevelStep();
    void closeLevelProgressWindowDelayed();
    void OnLevelCompleted();
    void OnLevelFailed();

private:
    void loadLevel();
    void OnGameStartup();
    void showLevelEndWindow();
    void showAds();
    void beginLevelEnd(int animationState);
    int templateIndexFor(int levelNumber);
    engine::GameObject* rateButton() const;
};
