/*
 * Runs one weapon entry of the shop: it loads saved ownership and upgrade level, derives prices
 * and labels from them, and carries out purchases and upgrades. A click checks the money and opens
 * a confirmation dialog; accepting it calls purchaseItem or upgradeItem, which check the money
 * again, save the change and hand over to ItemManager. The refresh methods read the cached fields,
 * so those must be loaded first, as init does.
 */
#include "shop/item.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game_flow/prefs_keys.h"
#include "shop/item_manager.h"
#include "weapons/upgrades.h"
#include "weapons/weapon.h"

namespace keys = prefs_keys;

namespace {
// Requires a live ItemManager, since the pointer is dereferenced unchecked; shopMoney instead
// reports 0 without one.
ItemManager& manager() { return *ItemManager::ins; }
int shopMoney() { return ItemManager::ins ? ItemManager::ins->money : 0; }
}  // namespace

engine::Prefs& Item::prefs() const { return app().prefs(); }

std::string Item::ownedKey() const { return keys::itemOwned(itemName, itemID); }
std::string Item::equippedKey() const { return keys::itemEquipped(itemName, itemID); }

// A missing weapon or upgrade table counts as zero levels, so such an item never offers an
// upgrade.
int Item::upgradeLevelCount() const {
    Weapon* w = weapon.get();
    Upgrades* u = w ? w->getUpgrades() : nullptr;
    return u ? u->levelCount() : 0;
}

// Cost grows by half the price per level, from a quarter of it, and prices under 1000 count as
// 1000. A price of 3000 at level 2 with multiplier 1 costs 2 * 1500 + 750 = 3750.
int Item::upgradeCostFor(int price, int level, int multiplier) {
    const int64_t p = price > 1000 ? price : 1000;
    const int64_t perLevel = static_cast<int64_t>(std::max(level, 0)) * (p / 2) + p / 4;  // below 2^62
    const int64_t times = std::max(multiplier, 1);
    // Dividing the limit instead of multiplying the cost tests for overflow beforehand; costs too
    // large for an int stop at INT_MAX.
    if (perLevel > INT_MAX / times) return INT_MAX;
    return static_cast<int>(perLevel * times);
}

// A path that matches no child is ignored, as in the two setters below, so a layout may leave out
// widgets.
void Item::setShown(std::string_view path, bool on) const {
    if (engine::GameObject* o = gameObject().find(path)) o->setActive(on);
}

void Item::setText(std::string_view path, const std::string& text) const {
    engine::GameObject* o = gameObject().find(path);
    if (engine::Text* t = o ? o->getComponent<engine::Text>() : nullptr) t->setText(text);
}

void Item::setPressable(std::string_view path, bool on) const {
    engine::GameObject* o = gameObject().find(path);
    if (engine::Button* b = o ? o->getComponent<engine::Button>() : nullptr) b->setInteractable(on);
}

void Item::refreshIdentity() {
    itemCode = std::to_string(itemID);
    weapon = ItemManager::ins ? ItemManager::ins->getWeaponWithID(itemID) : nullptr;
}

// True for the category's default item until the saved flag says the default was changed, and for
// an equipped item at any time. It reads the equipped field as it stands, so init loads that
// first.
bool Item::ownedByDefault() const {
    const int changed = prefs().getInt(keys::defaultItemChanged(categoryName), keys::DefaultItemChangedDefault);
    return (changed == 0 && defaultItem) || equipped;
}

void Item::updateUpgradeCost() {
    // A negative saved level (a damaged save) counts as none, as the weapon counts it: no upgrade is free.
    upgradeLevel = std::max(0, prefs().getInt(keys::weaponUpgrade(itemID), keys::WeaponUpgradeDefault));
    if (upgradeCostMultiplier <= 0) upgradeCostMultiplier = 1;
    upgradeCost = upgradeCostFor(itemPrice, upgradeLevel, upgradeCostMultiplier);
}

void Item::init() {
    currentLevel = prefs().getInt(keys::CurrentLevel, keys::CurrentLevelDefault);
    // The weapon and upgrade cost come first because the label and button updates at the end of
    // init depend on them.
    refreshIdentity();
    updateUpgradeCost();

    setShown("EquipButton", false);
    setShown("SelectedText", false);
    setText("NameText", itemName);
    setText("PurchaseButton/PriceText", app().culture().formatN0(itemPrice));

    owned = prefs().getInt(ownedKey(), keys::ItemOwnedDefault) == 1;
    equipped = prefs().getInt(equippedKey(), keys::ItemEquippedDefault) == 1;
    if (ownedByDefault()) {
        // Set before equipping and before the button updates, which would otherwise treat a
        // default item as one still to be bought.
        owned = true;
        OnEquipItemButtonClicked();
    }
    updatePurchaseButton();
    updateWeaponInfo();
    updateUpgradeButton();
}

void Item::updatePurchaseButton() {
    const int money = shopMoney();
    // A price of zero is handled like ownership here, so a free item never shows a price to pay.
    if (owned || itemPrice == 0) {
        if (currentLevel >= gameLevelNeeded) {
            setShown("PurchaseButton", false);
            setShown("EquipButton", true);
        }
    } else if (money < itemPrice) {
        setPressable("PurchaseButton", false);
        setShown("PurchaseButton/Disabled", true);
        setShown("EquipButton", false);
    } else {
        setPressable("PurchaseButton", true);
        setShown("PurchaseButton/Disabled", false);
        setShown("EquipButton", false);
        setShown("BlinkImage", true);
        if (ItemManager::ins) manager().activateCategoryBlink(categoryName);
    }

    // The level gate runs last so that it overrides the money cases. An affordable item needing
    // level 5 at level 3 shows LEVEL and 5, cannot be pressed and does not blink.
    if (currentLevel < gameLevelNeeded) {
        setText("PurchaseButton/LabelText", "LEVEL");
        setText("PurchaseButton/PriceText", std::to_string(gameLevelNeeded));
        setPressable("PurchaseButton", false);
        setShown("PurchaseButton/Disabled", true);
        setShown("EquipButton", false);
        setShown("BlinkImage", false);
    }
}

void Item::updateUpgradeButton() {
    if (!owned) {
        setShown("UpgradeButton", false);
        return;
    }
    const int levels = upgradeLevelCount();
    // upgradeLevel counts upgrades already bought, so equality with the table size means none is
    // left and the button goes.
    if (upgradeLevel < levels) {
        setShown("UpgradeButton", true);
        setText("UpgradeButton/PriceText", std::to_string(upgradeCost));
    } else {
        setShown("UpgradeButton", false);
        setShown("BlinkImage", false);
    }
    if (shopMoney() >= upgradeCost) {
        // At full level nothing is switched on here, so the button hidden above stays hidden even
        // when there is money.
        if (upgradeLevel < levels) {
            setPressable("UpgradeButton", true);
            setShown("UpgradeButton/Disabled", false);
            setShown("BlinkImage", true);
            if (ItemManager::ins) manager().activateCategoryBlink(categoryName);
        }
    } else {
        setPressable("UpgradeButton", false);
        setShown("UpgradeButton/Disabled", true);
        setShown("BlinkImage", false);
    }
}

void Item::updateWeaponInfo() {
    Weapon* w = weapon.get();
    if (!w) {
        // A shop item without its gun has nothing to describe.
        for (const char* label : {"DamageText", "MagCapacityText", "ReloadSpeedText"}) setText(label, "");
        return;
    }
    const int baseDamage = w->getDefaultDamage();
    const int baseCapacity = w->getDefaultMagazineCapacity();
    const int levels = upgradeLevelCount();
    const int level = upgradeLevel;
    std::string damage = std::to_string(baseDamage), capacity = std::to_string(baseCapacity);
    std::string reload = "Default";
    // Level 1 uses table entry 0, and level 0 or a level past the table keeps the base figures.
    // With base damage 20 and an entry of 26, the label reads 26(+6).
    if (level > 0 && level <= levels) {
        const Upgrades& u = *w->getUpgrades();
        const int d = u.damage[static_cast<size_t>(level - 1)];
        const size_t ci = static_cast<size_t>(level - 1);
        // The capacity table may be shorter than the damage table; the base capacity then stands
        // and shows as (+0).
        const int c = ci < u.magazineCapacity.size() ? u.magazineCapacity[ci] : baseCapacity;
        damage = std::to_string(d) + "(+" + std::to_string(d - baseDamage) + ")";
        capacity = std::to_string(c) + "(+" + std::to_string(c - baseCapacity) + ")";
        reload = "+" + std::to_string(33 * level) + "%";
    }
    setText("DamageText", "Damage: " + damage);
    setText("MagCapacityText", "Mag Capacity: " + capacity);
    setText("ReloadSpeedText", "Reload Speed: " + reload);
}

void Item::OnPurchaseItemButtonClicked() {
    // Money may have changed since the button was last drawn, so a click that cannot be paid for
    // only refreshes it.
    if (shopMoney() < itemPrice) {
        updatePurchaseButton();
        return;
    }
    manager().showConfirmationDialog(
        "Do you want to purchase this item?", [self = engine::Ref<Item>(this)] {
            // The dialog can outlast this item; the handle makes a late confirmation do nothing.
            if (Item* item = self.get()) item->purchaseItem();
        },
        [] {
            if (ItemManager::ins) ItemManager::ins->closeConfirmationDialog();
        });
}

void Item::OnUpgradeItemButtonClicked() {
    if (shopMoney() < upgradeCost) {
        updateUpgradeButton();
        return;
    }
    manager().showConfirmationDialog(
        "Do you want to upgrade this item?", [self = engine::Ref<Item>(this)] {
            if (Item* item = self.get()) item->upgradeItem();
        },
        [] {
            if (ItemManager::ins) ItemManager::ins->closeConfirmationDialog();
        });
}

void Item::OnEquipItemButtonClicked() {
    setShown("PurchaseButton", false);
    setShown("EquipButton", false);
    equipped = true;
    manager().equipItem(this);
}

void Item::purchaseItem() {
    // The dialog may have stood open while the money changed: the price is checked again before paying.
    if (owned || shopMoney() < itemPrice) {
        manager().closeConfirmationDialog();
        updatePurchaseButton();
        return;
    }
    // Ownership, payment and equipment are one durable change: a crash keeps all of it or none.
    engine::PrefsBatch purchase(prefs());
    owned = true;
    prefs().setInt(ownedKey(), 1);
    prefs().save();
    setShown("PurchaseButton", false);
    setShown("EquipButton", false);
    manager().purchaseItem(this);
}

void Item::upgradeItem() {
    const int levels = upgradeLevelCount();
    if (shopMoney() < upgradeCost) {
        manager().closeConfirmationDialog();
        updateUpgradeButton();
        return;
    }
    upgradeLevel += 1;
    if (upgradeLevel > levels) {
        // Going past the last level restores the limit and leaves before anything is saved or
        // handed to the manager.
        upgradeLevel = levels;
        setShown("UpgradeButton", false);
        manager().closeConfirmationDialog();
        return;
    }
    engine::PrefsBatch upgrade(prefs());
    prefs().setInt(keys::weaponUpgrade(itemID), upgradeLevel);
    prefs().save();
    // upgradeCost still holds the price checked above, because it is recalculated only after the
    // commit. With a price of 1000 and multiplier 1, the first upgrade costs 250 and the next 750.
    manager().upgradeItem(this);
    upgrade.commit();
    if (Weapon* w = weapon.get()) w->OnWeaponUpgrade();
    // Reads the level back from the saved preferences, so it must follow the write above; the
    // button and labels then use the new values.
    updateUpgradeCost();
    updateUpgradeButton();
    updateWeaponInfo();
}

// Refreshes the weapon, cost and ownership itself, so the answer does not depend on the cached
// values of those fields.
bool Item::isUpgradeAvailable() {
    refreshIdentity();
    updateUpgradeCost();
    owned = prefs().getInt(ownedKey(), keys::ItemOwnedDefault) == 1;
    if (ownedByDefault())
        owned = true;
    else if (!owned)
        return false;
    return upgradeLevel < upgradeLevelCount() && shopMoney() >= upgradeCost;
}

bool Item::isItemAvailable() {
    currentLevel = prefs().getInt(keys::CurrentLevel, keys::CurrentLevelDefault);
    refreshIdentity();
    owned = prefs().getInt(ownedKey(), keys::ItemOwnedDefault) == 1;
    // An unowned item with a price needs both the required level, reached or passed, and enough
    // money.
    if (!owned && itemPrice != 0) return currentLevel >= gameLevelNeeded && shopMoney() >= itemPrice;
    return currentLevel == gameLevelNeeded && shopMoney() >= itemPrice;
}
