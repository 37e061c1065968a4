/*
 * Builds the screen that closes a level: title, campaign line, money and loot rows, and the rate,
 * next, retry and menu buttons. The texts that change are handed to GameController through its
 * fields, and the buttons call back into the same controller, so the builder keeps no state.
 * LevelEndButtons and the rewarded offer are attached after the buttons.
 */
#include "content/game_windows.h"

#include "content/ad_windows.h"
#include "content/ui_builder.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game_flow/game_controller.h"
#include "game_flow/level_end_buttons.h"

namespace content {

void buildLevelEndWindow(engine::Scene& scene, GameController& controller) {
    engine::GameObject& end = makeWindow(scene, "LevelEndWindow");
    makePanel(scene, end, "Backdrop", kWindowBackdrop);
    controller.levelEndTitleText = makeLabel(scene, end, "Title", "", {{0.5f, 0.82f}, {0.0f, 0.0f}, {680.0f, 100.0f}}, 64);
    engine::Text& campaign =
        makeLabel(scene, end, "CampaignText", "", {{0.5f, 0.715f}, {0.0f, 0.0f}, {900.0f, 44.0f}}, 28);
    // Starts empty and hidden, so the space between title and money stays blank until the line is
    // activated.
    campaign.gameObject().setActive(false);
    controller.campaignText = campaign;
    makeLabel(scene, end, "MoneyLabel", "MONEY", {{0.5f, 0.64f}, {-150.0f, 0.0f}, {260.0f, 60.0f}}, 36);
    controller.moneyText = makeLabel(scene, end, "MoneyText", "0", {{0.5f, 0.64f}, {150.0f, 0.0f}, {260.0f, 60.0f}}, 36);
    // Caption and amount share one parent, so switching controller.lootBar shows or hides the
    // whole row.
    engine::GameObject& lootBar = makeGroup(scene, end, "LootBar");
    makeLabel(scene, lootBar, "LootLabel", "LOOT", {{0.5f, 0.54f}, {-150.0f, 0.0f}, {260.0f, 60.0f}}, 36);
    controller.lootedMoneyText =
        makeLabel(scene, lootBar, "LootedMoneyText", "0", {{0.5f, 0.54f}, {150.0f, 0.0f}, {260.0f, 60.0f}}, 36);
    controller.lootBar = lootBar;

    makeButton(scene, end, "RateButton", "RATE US", {{0.5f, 0.4f}, {0.0f, 0.0f}, {280.0f, 70.0f}},
               callOn(controller, &GameController::rateGame))
        .gameObject()
        .setActive(false);  // only a completion from level 10 on offers it
    makeButton(scene, end, "NextLevelButton", "NEXT LEVEL", {{0.5f, 0.22f}, {0.0f, 0.0f}, {320.0f, 90.0f}},
               callOn(controller, &GameController::playNextLevel));
    // Takes the same rectangle as NextLevelButton, so only one of the two can be shown at a time,
    // and moving one means moving both.
    makeButton(scene, end, "RestartButton", "RETRY", {{0.5f, 0.22f}, {0.0f, 0.0f}, {320.0f, 90.0f}},
               callOn(controller, &GameController::restartLevel));
    makeButton(scene, end, "MainMenuButton", "MENU", {{0.5f, 0.08f}, {0.0f, 0.0f}, {280.0f, 70.0f}},
               callOn(controller, &GameController::loadMainMenu));
    end.addComponent<LevelEndButtons>();
    addRewardedOffer(scene, end, controller);
    controller.levelEndWindow = end;
}

}  // namespace content
