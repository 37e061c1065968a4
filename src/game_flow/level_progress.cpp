/*
 * Fills the window from prefs and the item manager, then animates only the current level's box.
 * showLevelProgress draws the row, clears old highlights, refreshes both hints and finally the
 * badge, which adds up the counts the hints have stored. The shop and the controller can repeat
 * single parts of that refresh, but the order of reset, hints and badge has to be kept.
 */
#include "game_flow/level_progress.h"

#include <cmath>
#include <string>

#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/rounded_image.h"
#include "engine/ui/text.h"
#include "engine/ui/window.h"
#include "game_flow/game_controller.h"
#include "game_flow/prefs_keys.h"
#include "shop/item_manager.h"

namespace keys = prefs_keys;

namespace {

const engine::Vec4 kDone{0.3f, 0.7f, 0.4f, 1.0f};
const engine::Vec4 kAhead{0.5f, 0.5f, 0.5f, 1.0f};
const engine::Vec4 kCurrent{0.9f, 0.3f, 0.3f, 1.0f};
const engine::Vec4 kOther{1.0f, 1.0f, 1.0f, 1.0f};

void setText(engine::GameObject* obj, const std::string& text) {
    if (engine::Text* t = obj ? obj->getComponent<engine::Text>() : nullptr) t->setText(text);
}

void setColor(engine::GameObject* obj, const engine::Vec4& color) {
    if (auto* look = obj ? obj->getComponent<engine::RoundedImage>() : nullptr) look->setColor(color);
}

engine::GameObject* childOf(engine::GameObject* obj, std::string_view name) { return obj ? obj->child(name) : nullptr; }

// A box's picture goes, its number is written in the colour given and the box takes its colour and scale.
void drawBox(engine::GameObject* box, int number, const char* textColor, const engine::Vec4& color, float scale) {
    if (!box) return;
    engine::hide(box->child("Image"));
    setText(box->child("Text"), std::string("<color=") + textColor + ">" + std::to_string(number) + "</color>");
    setColor(box, color);
    box->transform().setLocalScale({scale, scale, 1.0f});
}

}  // namespace

// Multiples of five have remainder 0 and belong at the end of the row: level 7 gives 2 and level
// 10 gives 5. The added 5 also keeps zero and negative levels within 1 to 5.
int LevelProgress::rowPosition(int level) {
    const int n = level % 5;
    return n <= 0 ? n + 5 : n;
}

float LevelProgress::pulseAt(double t) {
    return static_cast<float>(0.2 - std::abs(std::fmod(0.2 * t, 0.4) - 0.2));
}

void LevelProgress::started() {
    upgrades = 0;
    items = 0;
    engine::hide(notification.get());
    engine::Prefs& prefs = app().prefs();
    upgradeGuideMessageShown = prefs.getInt(keys::UpgradeMessageShown, keys::UpgradeMessageShownDefault);
    engine::hide(upgradeGuideMessage.get());
    engine::hide(availableUpgrades.get());
    engine::hide(availableItems.get());
    engine::hide(weaponWindow.get());
    showMoney();
    currentLevelBox = nullptr;
    showLevelProgress();
}

void LevelProgress::showMoney() {
    money = app().prefs().getInt(keys::Money, keys::MoneyDefault);
    if (engine::Text* t = moneyText.get()) t->setText(app().culture().formatN0(money));
}

void LevelProgress::showLevelProgress() {
    currentLevel = app().prefs().getInt(keys::CurrentLevel, keys::CurrentLevelDefault);
    // For level 7 the position is 2, so the boxes read 6 to 10 with 7 highlighted. Line0 and Line1
    // are coloured as done, Line2 to Line5 as ahead.
    const int n = rowPosition(currentLevel);
    engine::GameObject& self = gameObject();

    engine::GameObject* current = self.child("Level_" + std::to_string(n));
    drawBox(current, currentLevel, "white", kCurrent, 1.3f);
    // Read after drawBox has set 1.3, so the pulse runs between 1.3 and 1.5 instead of starting
    // from the plain size.
    if (current) defaultScale = current->transform().localScale();
    currentLevelBox = current;

    setColor(self.child("Line0"), kDone);
    setColor(self.child("Line" + std::to_string(n)), kAhead);
    for (int k = n + 1; k <= 5; ++k) {
        drawBox(self.child("Level_" + std::to_string(k)), currentLevel + k - n, "grey", kOther, 1.0f);
        setColor(self.child("Line" + std::to_string(k)), kAhead);
    }
    for (int k = n - 1; k >= 1; --k) {
        drawBox(self.child("Level_" + std::to_string(k)), currentLevel - n + k, "grey", kOther, 1.0f);
        setColor(self.child("Line" + std::to_string(k)), kDone);
    }

    resetWeaponsButton();
    if (ItemManager::ins) {
        ItemManager::ins->resetCategoryBlink();
        ItemManager::ins->resetItemBlink();
    }
    showAvailableUpgrades();
    showAvailableItems();
    // Comes last because it sums the upgrades and items counts that the two calls above store.
    showNotification();
}

void LevelProgress::showNotification() {
    const int total = upgrades + items;
    if (total > 0) {
        setText(childOf(notification.get(), "NotificationText"), std::to_string(total));
        engine::show(notification.get());
    } else {
        engine::hide(notification.get());
    }
}

namespace {
// One hint: its count, its text, the weapons button's highlight and the guide message while it is new.
void showHint(int count, engine::GameObject* hint, const char* label, engine::GameObject* weaponsButton,
              engine::GameObject* guide, int guideShown) {
    if (count > 0) {
        setText(childOf(hint, "Text"), std::string(label) + std::to_string(count));
        engine::show(hint);
        engine::show(childOf(weaponsButton, "BlinkImage"));
        // The guide appears only while the stored value is 0 or 1. This class reads that value
        // once in started() and does not raise it.
        if (guideShown <= 1) engine::show(guide);
    } else {
        // Hides its own hint but leaves the button's highlight, which the other hint may have just
        // turned on. Clearing it is left to resetWeaponsButton.
        engine::hide(hint);
    }
}
}  // namespace

void LevelProgress::showAvailableUpgrades() {
    // Without an item manager the count is 0, which hides the hint and adds nothing to the badge.
    upgrades = ItemManager::ins ? ItemManager::ins->getAvailableUpgrades() : 0;
    showHint(upgrades, availableUpgrades.get(), "AVAILABLE  UPGRADES:  ", weaponsButton.get(),
             upgradeGuideMessage.get(), upgradeGuideMessageShown);
}

void LevelProgress::showAvailableItems() {
    items = ItemManager::ins ? ItemManager::ins->getAvailableItems() : 0;
    showHint(items, availableItems.get(), "AVAILABLE  ITEMS:  ", weaponsButton.get(), upgradeGuideMessage.get(),
             upgradeGuideMessageShown);
}

void LevelProgress::resetWeaponsButton() { engine::hide(childOf(weaponsButton.get(), "BlinkImage")); }

void LevelProgress::showWeaponWindow() { engine::show(weaponWindow.get()); }

void LevelProgress::loadMainMenu() {
    if (GameController::ins) GameController::ins->loadMainMenu();
}

void LevelProgress::frameTick(float) {
    engine::GameObject* box = currentLevelBox.get();
    // Stays null when the row has no box for the current position; the pulse is then skipped.
    if (!box) return;
    const float p = pulseAt(scene().time().time);
    box->transform().setLocalScale({defaultScale.x + p, defaultScale.y + p, defaultScale.z + 1.0f});
}
