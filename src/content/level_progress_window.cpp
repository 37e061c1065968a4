/*
 * Builds the screen shown between levels: a row of five level boxes, the money, three hint lines,
 * and the start, weapons, menu and sound buttons. Static helpers lay out the repeated pieces. The
 * window's LevelProgress component receives the address of each widget it has to update, while
 * GameController receives the component and the window. START goes straight to the controller;
 * WEAPONS and MENU go through LevelProgress.
 */
#include "content/level_progress_window.h"

#include <string>

#include "content/ui_builder.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rounded_image.h"
#include "engine/ui/text.h"
#include "game_flow/game_controller.h"
#include "game_flow/level_progress.h"

namespace content {

using engine::GameObject;
using engine::Vec4;

namespace {

const Vec4 kGold{1.0f, 0.82f, 0.25f, 1.0f};

// The row: six lines and five boxes, left to right.
constexpr float kBox = 80.0f;
// Together the row is 5 * 80 + 6 * 36 = 616 wide.
constexpr float kLine = 36.0f;

// Creates a grey rounded box at a fraction of its parent's height (0 bottom, 1 top) and x pixels
// from the middle. Both anchors are the same point, so the size stays fixed in pixels when the
// parent is resized. The parent need not be the window: the badge hangs on a button.
GameObject& roundedPiece(engine::Scene& scene, GameObject& window, const std::string& name, float x, float height,
                     engine::Vec2 size, float radius) {
    GameObject& obj = scene.createObject(name, &window);
    obj.setLayer(5);
    auto& rt = obj.addComponent<engine::RectTransform>();
    rt.setAnchors({0.5f, height}, {0.5f, height});
    rt.setAnchoredPosition({x, 0.0f});
    rt.setSizeDelta(size);
    auto& look = obj.addComponent<engine::RoundedImage>();
    look.setCornerRadius(radius);
    look.setColor({0.5f, 0.5f, 0.5f, 1.0f});
    return obj;
}

// x is the left edge of the next piece and starts at -308, half the row's width. Line0 is centred
// at -290 and Level_1 at -232; the boxes then follow every 116, which puts Level_3 at 0.
void levelRow(engine::Scene& scene, GameObject& window, float height) {
    float x = -(5.0f * kBox + 6.0f * kLine) * 0.5f;
    for (int k = 0; k <= 5; ++k) {
        // Each line is 4 wider than its slot, reaching 2 under or over its neighbours so that no
        // gap shows at the joints.
        roundedPiece(scene, window, "Line" + std::to_string(k), x + kLine * 0.5f, height, {kLine + 4.0f, 10.0f}, 5.0f);
        x += kLine;
        // The sixth line ends the row, with no box after it.
        if (k == 5) break;
        GameObject& box = roundedPiece(scene, window, "Level_" + std::to_string(k + 1), x + kBox * 0.5f, height,
                                   {kBox, kBox}, 18.0f);
        makeImage(scene, box, "Image", {{0.5f, 0.5f}, {0.0f, 0.0f}, {40.0f, 40.0f}}, kGold);
        makeLabel(scene, box, "Text", std::to_string(k + 1), {{0.5f, 0.5f}, {0.0f, 0.0f}, {kBox, kBox}}, 36);
        x += kBox;
    }
}

// A line of text that shows and hides as a whole: the object, with its "Text".
GameObject& hint(engine::Scene& scene, GameObject& window, const std::string& name, const std::string& text,
                 float height, Vec4 color) {
    GameObject& obj = scene.createObject(name, &window);
    obj.setLayer(5);
    auto& rt = obj.addComponent<engine::RectTransform>();
    rt.setAnchors({0.5f, height}, {0.5f, height});
    // Rows stand 0.055 of the height apart, 39.6 pixels on a landscape phone: each keeps to its own.
    rt.setSizeDelta({660.0f, 38.0f});
    makeLabel(scene, obj, "Text", text, {{0.5f, 0.5f}, {0.0f, 0.0f}, {660.0f, 38.0f}}, 28).setColor(color);
    // Hidden at first; activating the returned object brings up the line and its text together.
    obj.setActive(false);
    return obj;
}

}  // namespace

LevelProgress& buildLevelProgressWindow(engine::Scene& scene, GameController& controller) {
    GameObject& window = makeWindow(scene, "LevelProgressWindow");
    makePanel(scene, window, "Backdrop", kWindowBackdrop);
    // Added before the widgets because the button callbacks below bind to it. Its widget fields
    // are filled in as the widgets are made, so nothing may rely on them until this function
    // returns.
    LevelProgress& progress = window.addComponent<LevelProgress>();
    // Above the level row, clear of the current level's box at the top of its pulse.
    makeLabel(scene, window, "Title", "NEXT LEVEL", {{0.5f, 0.9f}, {0.0f, 0.0f}, {600.0f, 64.0f}}, 52);
    levelRow(scene, window, 0.77f);

    makeLabel(scene, window, "MoneyLabel", "MONEY", {{0.5f, 0.645f}, {-110.0f, 0.0f}, {200.0f, 56.0f}}, 32);
    progress.moneyText = &makeLabel(scene, window, "MoneyText", "0", {{0.5f, 0.645f}, {110.0f, 0.0f}, {220.0f, 56.0f}}, 36);
    progress.moneyText->setColor(kGold);
    progress.availableUpgrades = &hint(scene, window, "AvailableUpgrades", "", 0.575f, {0.6f, 0.95f, 0.6f, 1.0f});
    progress.availableItems = &hint(scene, window, "AvailableItems", "", 0.52f, {0.6f, 0.95f, 0.6f, 1.0f});
    progress.upgradeGuideMessage =
        &hint(scene, window, "UpgradeGuideMessage", "Spend your money on guns: tap WEAPONS", 0.465f, kGold);

    makeButton(scene, window, "StartButton", "START", {{0.5f, 0.35f}, {0.0f, 0.0f}, {320.0f, 90.0f}},
               callOn(controller, &GameController::OnGameStartRunning));
    engine::Button& weapons = makeButton(scene, window, "WeaponsButton", "WEAPONS", {{0.3f, 0.14f}, {0.0f, 0.0f}, {260.0f, 80.0f}},
                                         callOn(progress, &LevelProgress::showWeaponWindow));
    // Top left corner; the badge takes the top right. The 48 kept free on each side of the caption
    // leaves it 164 of the button's 260.
    makeBlinkMarker(scene, weapons.gameObject(), {{0.0f, 1.0f}, {8.0f, -8.0f}, {30.0f, 30.0f}});
    // The caption keeps clear of the corners, where the marker and the badge sit.
    if (GameObject* caption = weapons.gameObject().child("Text"))
        caption->getComponent<engine::RectTransform>()->setSizeDelta({260.0f - 2.0f * 48.0f, 80.0f});
    progress.weaponsButton = &weapons.gameObject();
    // The badge sits on the button's corner and counts the hints.
    GameObject& badge = roundedPiece(scene, weapons.gameObject(), "Notification", 0.0f, 1.0f, {44.0f, 44.0f}, 22.0f);
    // roundedPiece can only anchor to the middle of the width, so the badge is anchored again, to
    // the top right corner. A radius of 22 on a 44 square makes it a circle.
    auto& badgeRect = *badge.getComponent<engine::RectTransform>();
    badgeRect.setAnchors({1.0f, 1.0f}, {1.0f, 1.0f});
    badgeRect.setAnchoredPosition({-4.0f, -4.0f});
    badge.getComponent<engine::RoundedImage>()->setColor({0.85f, 0.15f, 0.12f, 1.0f});
    makeLabel(scene, badge, "NotificationText", "0", {{0.5f, 0.5f}, {0.0f, 0.0f}, {44.0f, 44.0f}}, 26);
    // Out of sight until there is something to count, so the initial "0" is not shown.
    badge.setActive(false);
    progress.notification = &badge;
    makeButton(scene, window, "MainMenuButton", "MENU", {{0.7f, 0.14f}, {0.0f, 0.0f}, {260.0f, 80.0f}},
               callOn(progress, &LevelProgress::loadMainMenu));
    makeSoundButton(scene, window, {{1.0f, 1.0f}, {-150.0f, -60.0f}, {240.0f, 70.0f}});

    controller.levelProgress = &progress;
    controller.levelProgressWindow = &window;
    return progress;
}

}  // namespace content
