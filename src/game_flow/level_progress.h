#pragma once
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

// The window between levels: a row of five level boxes with the current one pulsing, the balance, the
// hints about affordable upgrades and items, the badge counting them and the guide to the shop.
//
// Direct children: "Level_1" to "Level_5" (each with "Image", "Text" and a RoundedImage), "Line0" to
// "Line5" (each with a RoundedImage).
class LevelProgress : public engine::Component {
public:
    // Configured.
    engine::Ref<engine::GameObject> weaponWindow;
    engine::Ref<engine::GameObject> weaponsButton;  // child "BlinkImage"
    engine::Ref<engine::Text> moneyText;
    engine::Ref<engine::GameObject> availableUpgrades;  // child "Text"
    engine::Ref<engine::GameObject> availableItems;     // child "Text"
    engine::Ref<engine::GameObject> upgradeGuideMessage;
    engine::Ref<engine::GameObject> notification;  // child "NotificationText"

    // Working state.
    int currentLevel = 1;
    engine::Ref<engine::GameObject> currentLevelBox;
    engine::Vec3 defaultScale{1.0f};
    int money = 0;
    int upgradeGuideMessageShown = 0;
    int upgrades = 0;
    int items = 0;

    void started() override;
    void frameTick(float dt) override;

    void showLevelProgress();
    void showAvailableUpgrades();
    void showAvailableItems();
    void resetWeaponsButton();
    void showWeaponWindow();
    void loadMainMenu();
    // Reads "Money" again and shows it: the shop calls this after every purchase and upgrade.
    void showMoney();
    // The badge: the number of hints from the last refresh, hidden at 0.
    void showNotification();

    // The pulse's extra scale at game time t: 0 up to 0.2 in one second and back in the next.
    static float pulseAt(double t);
    // Position (1 to 5) of a level in its row of five.
    static int rowPosition(int level);
};
