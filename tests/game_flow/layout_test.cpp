// Every window of the game, as a phone shows it held either way: no two shown labels share screen space.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/window.h"
#include "game_flow/game_controller.h"
#include "player/first_person_controller.h"
#include "support/game_run.h"

namespace {

struct Size {
    int width, height;
};

class LayoutTest : public ::testing::TestWithParam<Size> {
protected:
    testing_support::GameRun game{4};

    void SetUp() override { game.app->input().setScreenSize(GetParam().width, GetParam().height); }

    // Each shown window's labels with something to read, checked pair by pair; `where` names the moment.
    void expectNoOverlap(const std::string& where) {
        const engine::Vec2 screen(static_cast<float>(GetParam().width), static_cast<float>(GetParam().height));
        int windows = 0;
        for (engine::Canvas* canvas : game.scene().findComponents<engine::Canvas>()) {
            struct Label {
                std::string path;
                engine::Rect rect;
            };
            std::vector<Label> labels;
            for (engine::Text* t : canvas->gameObject().getComponentsInChildren<engine::Text>()) {
                auto* rt = t->gameObject().getComponent<engine::RectTransform>();
                if (!rt || t->plainText().empty()) continue;
                labels.push_back({t->gameObject().path(), rt->screenRect(screen)});
            }
            ++windows;
            for (size_t i = 0; i < labels.size(); ++i)
                for (size_t j = i + 1; j < labels.size(); ++j) {
                    const engine::Rect& a = labels[i].rect;
                    const engine::Rect& b = labels[j].rect;
                    const bool overlap = a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
                    EXPECT_FALSE(overlap) << where << ": " << labels[i].path << " [" << a.x << "," << a.y << " "
                                          << a.width << "x" << a.height << "] and " << labels[j].path << " [" << b.x
                                          << "," << b.y << " " << b.width << "x" << b.height << "]";
                }
        }
        EXPECT_GT(windows, 0) << where;
    }
    GameController& gc() { return *GameController::ins; }
};

TEST_P(LayoutTest, NoTwoShownLabelsOverlapInAnyWindow) {
    game.app->scenes().loadNow("Startup");
    game.frames(2);
    expectNoOverlap("splash");
    game.app->scenes().loadNow("MainMenu");
    game.frames(2);
    expectNoOverlap("main menu");

    // Level 1 in play, with its hint, then out of ammunition.
    game.play(1);
    expectNoOverlap("riding with the hint");
    gc().showOutOfAmmoMessage();
    game.frames(1);
    expectNoOverlap("out of ammo");
    // Its end: won with loot, then lost with a quarter of it.
    gc().lootedMoney = 12345;
    gc().OnLevelCompletedAnimation();
    game.runFor(2.5);
    expectNoOverlap("level completed");
    game.load(1);
    game.frames(2);
    gc().lootedMoney = 12345;
    gc().OnLevelFailedAnimation();
    game.runFor(2.5);
    expectNoOverlap("level failed");

    // Level 3: the window between levels, the shop over it, the cutscene and the loading cover.
    game.load(3);
    game.frames(2);
    expectNoOverlap("level progress");
    game.press("LevelProgressWindow/WeaponsButton");
    game.frames(2);
    expectNoOverlap("shop");
    engine::hide(gc().weaponWindow);
    game.press("LevelProgressWindow/StartButton");
    game.frames(2);
    expectNoOverlap("cutscene");
    engine::show(gc().loadingImage);
    game.frames(1);
    expectNoOverlap("loading");
}

INSTANTIATE_TEST_SUITE_P(Screens, LayoutTest, ::testing::Values(Size{1280, 720}, Size{720, 1280}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
