#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class GameObject;
}
class Category;
class Item;
class Weapon;

// The weapon shop; one per "Game" scene. Keeps the shop's copy of the money, opens the category and item
// panels and the yes/no dialog, carries out purchases, upgrades and equipping, keeps the highlights and
// counts what has become affordable for the window between levels.
class ItemManager : public engine::Component {
public:
    using Action = std::function<void()>;

    // Configured.
    engine::Ref<engine::GameObject> weaponsRoot;
    engine::Ref<engine::GameObject> weaponWindow;
    engine::Ref<engine::GameObject> itemRoot;
    engine::Ref<engine::GameObject> categoryRoot;
    engine::Ref<engine::GameObject> categoryPanel;
    engine::Ref<engine::GameObject> itemPanel;
    engine::Ref<engine::GameObject> loadingImage;
    engine::Ref<engine::GameObject> confirmationPanel;
    engine::Ref<engine::GameObject> confirmationDialog;

    // Working state.
    engine::Ref<Category> category;
    int money = 0;
    std::vector<engine::Ref<Weapon>> weapons;

    static inline ItemManager* ins = nullptr;

    void created() override;
    void started() override;
    void destroyed() override;

    void showItemPanel(Category* cb);
    void closeItemPanel();
    void closeWeaponWindow();
    void loadLevel(const std::string& name);
    void loadPreviousMenu();
    void equipItem(Item* newItem);
    void purchaseItem(Item* item);
    void upgradeItem(Item* item);
    void updateItemButtons();
    int getMoney() const { return money; }
    // Each opening replaces the actions of the one before, so one YES pays once.
    void showConfirmationDialog(const std::string& msg, Action yesAction, Action noAction);
    void closeConfirmationDialog();
    Weapon* getWeaponWithID(int id);
    int getAvailableUpgrades();
    int getAvailableItems();
    void activateCategoryBlink(const std::string& categoryName);
    void deActivateCategoryBlink(const std::string& categoryName);
    void resetCategoryBlink();
    void resetItemBlink();

    // Every Item under itemRoot / Category under categoryRoot, hidden ones included, in hierarchy order.
    std::vector<Item*> items() const;
    std::vector<Category*> categories() const;

private:
    void fillWeapons();
    void readMoney();
    void showMoney();
    // Takes `cost`, equips, redraws and closes the dialog: the shared tail of a purchase and an upgrade.
    void pay(Item* item, int cost);
    void setCategoryBlink(const std::string& categoryName, bool on);
    void click();
};
