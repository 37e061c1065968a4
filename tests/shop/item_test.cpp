// A shop item's rules: the upgrade cost, its buttons at every price, level and balance, weapon
// information, availability, and the default item equipping itself.
#include <gtest/gtest.h>

#include <climits>

#include "engine/ui/rounded_image.h"
#include "shop/shop_rig.h"
#include "weapons/upgrades.h"

using namespace shop_testing;

// The rows fit a quarter of the price, times 2 * level + 1, times the multiplier. For 5000 at
// level 1 with multiplier 2 that is 1250 * 3 * 2 = 7500. Prices below 1000 count as 1000, which is
// why 800 costs 250 and not 200, and fractions are dropped: 1001 / 4 gives 250.
TEST(ItemUpgradeCost, FormulaAcrossPricesLevelsAndMultipliers) {
    struct Case {
        int price, level, multiplier, cost;
    };
    // In the first overflow row the product is 250000 * 11 * 100000, far beyond an int, so the sum
    // has to be done in a wider type or capped on the way. Negative levels count as 0 and negative
    // multipliers as 1.
    const Case cases[] = {
        {0, 0, 1, 250},    {0, 1, 1, 750},     {0, 2, 1, 1250},    {0, 3, 1, 1750},  // a free item counts as 1000
        {800, 0, 1, 250},  {800, 1, 1, 750},   {1000, 0, 1, 250},  {1001, 0, 1, 250},
        {5000, 0, 1, 1250}, {5000, 1, 1, 3750}, {5000, 2, 1, 6250}, {5000, 1, 2, 7500},
        {1500, 0, 1, 375},
        // Held at the largest int instead of wrapping to a negative price.
        {1000000, 5, 100000, INT_MAX}, {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        // A damaged save's negative level never makes an upgrade free or pay out.
        {5000, -3, 1, 1250}, {0, INT_MIN, 1, 250}, {0, 1, -4, 750},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.price << " at level " << c.level << " x" << c.multiplier);
        EXPECT_EQ(Item::upgradeCostFor(c.price, c.level, c.multiplier), c.cost);
    }
}

// A multiplier of 0 would make every upgrade free. Opening the category corrects the field itself,
// so later readers see 1 as well, and the cost is 5000 / 4 = 1250.
TEST(ItemUpgradeCost, MultiplierZeroCountsAsOneAndIsStoredBack) {
    ShopRig rig(shopOf({"A"}, {itemData("Gun", 0, "A", 5000, 1, false, 1)}), {{keys::Money, 0}});
    Item* gun = rig.item("Gun");
    gun->upgradeCostMultiplier = 0;
    rig.openCategory("A");
    EXPECT_EQ(gun->upgradeCostMultiplier, 1);
    EXPECT_EQ(gun->getUpgradeCost(), 1250);
}

TEST(ItemButtons, PriceLevelAndBalanceDecideWhatShows) {
    // The level is judged before ownership: an owned item whose level is not reached shows LEVEL
    // and the level needed where the price would be. Once the level is reached, a free item offers
    // only the equip button. For the others the balance decides whether the button can be pressed,
    // and a balance equal to the price is enough.
    struct Case {
        const char* name;
        int price, levelNeeded, level, money;
        bool owned;
        bool purchase, pressable, equip, blink, categoryBlink;
        std::string label, priceText;
    };
    const Case cases[] = {
        {"free, not owned, at its level", 0, 1, 3, 0, false, false, false, true, false, false, "BUY", "0"},
        {"free and owned", 0, 2, 3, 0, true, false, false, true, false, false, "BUY", "0"},
        {"level too low", 3000, 5, 3, 0, false, true, false, false, false, false, "LEVEL", "5"},
        {"level too low though owned", 3000, 5, 3, 0, true, true, false, false, false, false, "LEVEL", "5"},
        {"one short of the price", 5000, 1, 3, 4999, false, true, false, false, false, false, "BUY", "5,000"},
        {"exactly the price", 5000, 1, 3, 5000, false, true, true, false, true, true, "BUY", "5,000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Saved> saved{{keys::Money, c.money}, {keys::CurrentLevel, c.level}};
        // The id has to be the one given to itemData below, since the key is made from name and
        // id.
        if (c.owned) saved.push_back({keys::itemOwned("Gun", 3), 1});
        // With a single item in a single category, a lit category can only be due to this item.
        ShopRig rig(shopOf({"A"}, {itemData("Gun", 3, "A", c.price, c.levelNeeded)}), saved);
        rig.openCategory("A");
        const std::string at = ShopRig::itemPath("Gun");
        EXPECT_EQ(rig.shown(at + "/PurchaseButton"), c.purchase);
        // The Disabled overlay sits under the purchase button and is hidden along with it, so for
        // a hidden button the comparison with !pressable would fail for no reason.
        if (c.purchase) {
            EXPECT_EQ(rig.button(at + "/PurchaseButton")->interactable(), c.pressable);
            EXPECT_EQ(rig.shown(at + "/PurchaseButton/Disabled"), !c.pressable);
        }
        EXPECT_EQ(rig.shown(at + "/EquipButton"), c.equip);
        EXPECT_EQ(rig.shown(at + "/BlinkImage"), c.blink);
        EXPECT_EQ(rig.shown(ShopRig::categoryPath("A") + "/BlinkImage"), c.categoryBlink);
        // Checked even when the button is hidden: the labels are filled in either way, so a free
        // item still reads BUY and 0.
        EXPECT_EQ(rig.text(at + "/PurchaseButton/LabelText"), c.label);
        EXPECT_EQ(rig.text(at + "/PurchaseButton/PriceText"), c.priceText);
        EXPECT_EQ(rig.text(at + "/NameText"), "Gun");
    }
}

TEST(ItemDefault, EquipsItselfOnFirstOpeningAndWritesItsKeys) {
    ShopRig rig(sixGunShop(), {{keys::Money, 0}, {keys::CurrentLevel, 3}});
    // Makes sure the index found later was written by opening the category and not by building the
    // rig.
    EXPECT_FALSE(rig.prefs().hasKey(keys::WeaponIndex));
    rig.openCategory("HANDGUNS");
    EXPECT_EQ(rig.pref(keys::itemOwned("Pistol", 0)), 1);
    EXPECT_EQ(rig.pref(keys::itemEquipped("Pistol", 0)), 1);
    // The fallback is -1 because the pistol's id is 0; with a fallback of 0 a missing key would
    // look like the right answer.
    EXPECT_EQ(rig.pref(keys::WeaponIndex, -1), 0);
    EXPECT_EQ(rig.pref(keys::defaultItemChanged("HANDGUNS")), 1);
    // Opening one category settles the default for that category alone.
    EXPECT_FALSE(rig.prefs().hasKey(keys::defaultItemChanged("RIFLES")));
    // The buttons are drawn again after the equip: both the mark and the equip button show.
    const std::string at = ShopRig::itemPath("Pistol");
    EXPECT_TRUE(rig.shown(at + "/SelectedText"));
    EXPECT_TRUE(rig.shown(at + "/EquipButton"));
    EXPECT_FALSE(rig.shown(at + "/PurchaseButton"));
    EXPECT_EQ(rig.item("Pistol")->getComponent<engine::RoundedImage>()->color(), engine::Vec4(0.2f, 0.5f, 0.35f, 1.0f));
}

TEST(ItemUpgrade, FirstUpgradeOfAn800ItemCharges250AndShowsTheNextCost) {
    // The item is called Gun but has id 0, and the id is what ties it to the shipped pistol whose
    // figures appear below.
    ShopRig rig(shopOf({"A"}, {itemData("Gun", 0, "A", 800)}),
                {{keys::Money, 1000}, {keys::itemOwned("Gun", 0), 1}});
    rig.openCategory("A");
    const std::string at = ShopRig::itemPath("Gun");
    // A price of 800 is raised to the floor of 1000, and a quarter of that is 250.
    EXPECT_EQ(rig.text(at + "/UpgradeButton/PriceText"), "250");
    EXPECT_EQ(rig.text(at + "/DamageText"), "Damage: 20");
    EXPECT_EQ(rig.text(at + "/ReloadSpeedText"), "Reload Speed: Default");
    ASSERT_TRUE(rig.press(at + "/UpgradeButton"));
    // Upgrades pass through the same dialog as purchases, so nothing is paid before Yes.
    ASSERT_TRUE(rig.press(ShopRig::kYes));
    // 1000 - 250 leaves 750. The next cost is also 750, but that comes from 250 * 3 and has
    // nothing to do with the balance.
    EXPECT_EQ(rig.pref(keys::Money), 750);
    EXPECT_EQ(rig.pref(keys::weaponUpgrade(0)), 1);
    EXPECT_EQ(rig.text(at + "/UpgradeButton/PriceText"), "750");
    // The shipped pistol: damage 20 then 24, capacity 12 then 14; the gun itself takes them at once.
    EXPECT_EQ(rig.text(at + "/DamageText"), "Damage: 24(+4)");
    EXPECT_EQ(rig.text(at + "/MagCapacityText"), "Mag Capacity: 14(+2)");
    // The label grows by 33 for each level: +33% here, +99% at level 3 in the next test.
    EXPECT_EQ(rig.text(at + "/ReloadSpeedText"), "Reload Speed: +33%");
    EXPECT_EQ(rig.item("Gun")->weapon->magazineCapacity, 14);
    // An upgrade moves the guide counter just as a purchase does.
    EXPECT_EQ(rig.pref(keys::UpgradeMessageShown), 1);
}

TEST(ItemUpgrade, AtTheLastLevelTheButtonGoesAndNothingIsStoredOrPaid) {
    // The shipped dual pistols have three levels; the labels show level 3 against the gun as configured.
    ShopRig rig(shopOf({"A"}, {itemData("Pair", 1, "A", 1500)}),
                {{keys::Money, 100000}, {keys::itemOwned("Pair", 1), 1}, {keys::weaponUpgrade(1), 3}});
    rig.openCategory("A");
    const std::string at = ShopRig::itemPath("Pair");
    // The id is 1, so this is the shipped pair; the figures are read from it, which keeps the test
    // valid if the weapon is rebalanced, as long as it has three levels.
    Weapon* pair = rig.item("Pair")->weapon.get();
    ASSERT_NE(pair, nullptr);
    ASSERT_EQ(pair->getUpgrades()->levelCount(), 3);
    // The tables start at index 0 for level 1, so level 3 is found at index 2.
    const int d = pair->getUpgrades()->damage[2], c = pair->getUpgrades()->magazineCapacity[2];
    // The defaults stay as configured while upgrades are applied, which makes them the base for
    // the bonus in brackets.
    const int d0 = pair->getDefaultDamage(), c0 = pair->getDefaultMagazineCapacity();
    // With 100000 to spend, only the reached level can be hiding the button and the highlight.
    EXPECT_FALSE(rig.shown(at + "/UpgradeButton"));
    EXPECT_FALSE(rig.shown(at + "/BlinkImage"));
    EXPECT_EQ(rig.text(at + "/DamageText"), "Damage: " + std::to_string(d) + "(+" + std::to_string(d - d0) + ")");
    EXPECT_EQ(rig.text(at + "/MagCapacityText"),
              "Mag Capacity: " + std::to_string(c) + "(+" + std::to_string(c - c0) + ")");
    EXPECT_EQ(rig.text(at + "/ReloadSpeedText"), "Reload Speed: +99%");
    // The button is gone, so the method is called directly to show that it refuses by itself: no
    // fourth level, no payment and no counter key.
    rig.item("Pair")->upgradeItem();
    EXPECT_EQ(rig.pref(keys::weaponUpgrade(1)), 3);
    EXPECT_EQ(rig.pref(keys::Money), 100000);
    EXPECT_FALSE(rig.prefs().hasKey(keys::UpgradeMessageShown));

    // A saved level above the table shows the plain values and no upgrade.
    rig.prefs().setInt(keys::weaponUpgrade(1), 7);
    // Writing the key does not redraw anything; init() reads the level again. Since 7 lies beyond
    // the three entries, it must not be used as an index into the tables.
    rig.item("Pair")->init();
    EXPECT_EQ(rig.text(at + "/DamageText"), "Damage: " + std::to_string(d0));
    EXPECT_EQ(rig.text(at + "/ReloadSpeedText"), "Reload Speed: Default");
    EXPECT_FALSE(rig.shown(at + "/UpgradeButton"));
}

// Two rules meet here. An item that is free or already owned is news only at exactly its unlock
// level. One that has to be bought stays available from that level on, for as long as the balance
// covers the price.
TEST(ItemAvailability, NewAtItsLevelOrAffordableLater) {
    struct Case {
        const char* name;
        int price, levelNeeded, level, money;
        bool owned, available;
    };
    const Case cases[] = {
        {"owned, at its unlock level", 2000, 4, 4, 2000, true, true},
        {"owned, one level later", 2000, 4, 5, 2000, true, false},
        {"free, at its unlock level", 0, 4, 4, 0, false, true},
        {"free, one level later", 0, 4, 5, 0, false, false},
        {"for sale, at its level, affordable", 2000, 4, 4, 2000, false, true},
        {"for sale, later, affordable", 2000, 4, 9, 2000, false, true},
        {"for sale, affordable but too early", 2000, 4, 3, 9000, false, false},
        {"for sale, one short", 2000, 4, 4, 1999, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Saved> saved{{keys::Money, c.money}, {keys::CurrentLevel, c.level}};
        if (c.owned) saved.push_back({keys::itemOwned("Gun", 2), 1});
        ShopRig rig(shopOf({"A"}, {itemData("Gun", 2, "A", c.price, c.levelNeeded)}), saved);
        // Set directly, so the check does not depend on the shop having been opened to load its
        // balance.
        rig.shop->money = c.money;
        EXPECT_EQ(rig.item("Gun")->isItemAvailable(), c.available);
    }
}

TEST(ItemAvailability, UpgradesNeedOwnershipAndMoneyButNoLevel) {
    struct Case {
        const char* name;
        // The item is created with a needed level of 5, yet the rows at level 1 still expect an
        // upgrade. The row that is not owned has plenty of money and a high level, and neither
        // makes up for ownership.
        int money, level;
        bool owned, isDefault, available;
    };
    // The shotgun's first upgrade costs 3500 / 4 = 875 at a price of 3500.
    const Case cases[] = {
        {"owned, affordable", 875, 1, true, false, true},
        {"owned, one short", 874, 1, true, false, false},
        {"not owned", 9000, 9, false, false, false},
        {"the untouched default counts as owned", 875, 1, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Saved> saved{{keys::Money, c.money}, {keys::CurrentLevel, c.level}};
        if (c.owned) saved.push_back({keys::itemOwned("Gun", 2), 1});
        ShopRig rig(shopOf({"A"}, {itemData("Gun", 2, "A", c.isDefault ? 0 : 3500, 5, c.isDefault)}), saved);
        if (c.isDefault) rig.item("Gun")->itemPrice = 3500;  // a default with a price, as a scene may set
        // The shop holds one item, so the count is simply yes or no for it.
        EXPECT_EQ(rig.shop->getAvailableUpgrades(), c.available ? 1 : 0);
    }
}
