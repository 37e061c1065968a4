#pragma once
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class GameObject;
class Prefs;
}  // namespace engine
class Weapon;

// One entry of the weapon shop: the gun it sells (its weapon's weaponID is itemID), whether the player owns
// and equips it, the weapon's upgrade level and the next upgrade's price, and its buttons and labels kept
// in step with the shop's money and the player's level.
//
// Children: "NameText", "PurchaseButton" (with "PriceText", "LabelText", "Disabled"), "EquipButton",
// "SelectedText", "UpgradeButton" (with "PriceText", "Disabled"), "BlinkImage", "DamageText",
// "MagCapacityText", "ReloadSpeedText"; the item's own object carries a RoundedImage.
class Item : public engine::Component {
public:
    // Configured.
    std::string categoryName;
    std::string itemName;
    int itemID = 0;
    int itemPrice = 0;
    bool defaultItem = false;
    int gameLevelNeeded = 1;
    int upgradeCostMultiplier = 1;

    // Working state.
    std::string itemCode;
    bool owned = false;
    bool equipped = false;
    engine::Ref<Weapon> weapon;
    int upgradeLevel = 0;
    int upgradeCost = 0;
    int currentLevel = 1;

    void init();
    void OnPurchaseItemButtonClicked();
    void OnUpgradeItemButtonClicked();
    void OnEquipItemButtonClicked();
    void purchaseItem();
    void upgradeItem();
    void updatePurchaseButton();
    void updateUpgradeButton();
    bool isUpgradeAvailable();
    bool isItemAvailable();
    bool canBeEquipped() const { return owned || itemPrice == 0; }
    int getUpgradeCost() const { return upgradeCost; }

    // The weapon's number of upgrade levels (the length of its damage table); 0 without a weapon.
    int upgradeLevelCount() const;
    std::string ownedKey() const;
    std::string equippedKey() const;
    // cost = multiplier * (level * (P / 2) + P / 4) with P = max(price, 1000), held at the largest int
    // instead of wrapping; a level below 0 counts as 0 and a multiplier below 1 as 1.
    static int upgradeCostFor(int price, int level, int multiplier);

    void setShown(std::string_view path, bool on) const;
    void setText(std::string_view path, const std::string& text) const;

private:
    void updateUpgradeCost();
    void updateWeaponInfo();
    void refreshIdentity();
    // The default item of a category nobody has changed, or the saved equipped one, counts as owned.
    bool ownedByDefault() const;
    void setPressable(std::string_view path, bool on) const;
    engine::Prefs& prefs() const;
};
