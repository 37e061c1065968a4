#pragma once
// The game as shipped: content/ levels and the real scenes on a headless app with a throw-away save.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "content/game_content.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/button.h"
#include "game_flow/prefs_keys.h"
#include "scenes/scenes.h"
#include "support/test_app.h"

namespace testing_support {

struct GameRun {
    std::filesystem::path dir = freshTempDir("game");
    content::GameContent gameContent;
    std::unique_ptr<engine::App> app;

    explicit GameRun(uint64_t seed = 1) {
        std::string error;
        if (!content::loadGameContent(UT_CONTENT_DIR, gameContent, error)) ADD_FAILURE() << error;
        engine::log::setConsole(false);
        app = std::make_unique<engine::App>(engine::AppConfig{(dir / "prefs.db").string(), seed});
        scenes::registerScenes(*app, gameContent);
    }
    ~GameRun() {
        app.reset();
        engine::log::setConsole(true);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    engine::Scene& scene() { return *app->activeScene(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) app->frame(1.0f / 60.0f);
    }
    void runFor(double seconds) {
        const double end = app->time().time + seconds;
        while (app->time().time + 1e-9 < end) app->frame(1.0f / 60.0f);
    }
    // Clicks a shown button; a hidden or missing one is left alone.
    void press(const std::string& path) {
        engine::GameObject* obj = scene().findPath(path);
        auto* b = obj ? obj->getComponent<engine::Button>() : nullptr;
        if (b && obj->activeInHierarchy()) b->click();
    }
    // Loads "Game" on `level` (0: whatever the save says) and runs its first frame: the level is loaded
    // and the controller has started.
    void load(int level = 0) {
        if (level > 0) {
            app->prefs().setInt(prefs_keys::CurrentLevel, level);
            app->prefs().save();
        }
        app->scenes().loadNow("Game");
        frames(1);
    }
    // Starts `level` and plays until the loading window has closed (it stays a second after the start).
    void play(int level) {
        load(level);
        frames(1);
        press("LevelProgressWindow/StartButton");
        frames(2);
        press("CutsceneWindow/CutscenePanel/ContinueButton");
        frames(80);
    }
};

}  // namespace testing_support
