// The shop manager: purchase, equip across categories, the confirmation dialog and its mends, the
// availability counts and their highlights, locked categories.
#include <gtest/gtest.h>

#include "engine/ui/rounded_image.h"
#include "shop/shop_rig.h"

using namespace shop_testing;

namespace {
// Both colours are compared with EXPECT_EQ and no tolerance, so the literals must be the very
// values the shop gives an item's background: green for the equipped one, grey for the rest.
const engine::Vec4 kGrey{0.2f, 0.2f, 0.2f, 1.0f};
const engine::Vec4 kGreen{0.2f, 0.5f, 0.35f, 1.0f};

// Returns a copy, so a snapshot taken before a step keeps the old entries while the step changes
// the prefs.
std::vector<engine::PrefEntry> snapshot(engine::Prefs& p) { return p.entries(); }
// Compares position by position, so both snapshots must list their entries in the same order. A
// key that was merely added, even with the value 0, makes the sizes differ and counts as a change.
bool same(const std::vector<engine::PrefEntry>& a, const std::vector<engine::PrefEntry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key || a[i].intValue != b[i].intValue || a[i].stringValue != b[i].stringValue)
            return false;
    return true;
}
}  // namespace

// Follows one purchase from the button through the dialog to everything that depends on the
// balance: 2000 less the price of 1500 is 500.
TEST(ShopPurchase, Buying1500With2000LeavesAndShows500AndEquips) {
    ShopRig rig(sixGunShop(), {{keys::Money, 2000}, {keys::CurrentLevel, 3}});
    rig.openCategory("HANDGUNS");
    // Read after the category has opened, so the later check for one more measures the purchase
    // alone.
    const int messages = rig.pref(keys::UpgradeMessageShown);
    // The first press only raises the question; the payment waits for Yes.
    ASSERT_TRUE(rig.press(ShopRig::itemPath("Dual Pistols") + "/PurchaseButton"));
    EXPECT_TRUE(rig.shown("WeaponWindow/ConfirmationPanel"));
    EXPECT_EQ(rig.text("WeaponWindow/ConfirmationPanel/ConfirmationDialog/Text"), "Do you want to purchase this item?");
    ASSERT_TRUE(rig.press(ShopRig::kYes));
    EXPECT_FALSE(rig.shown("WeaponWindow/ConfirmationPanel"));
    // The balance lives in two places, the saved prefs and the shop's own field, and a purchase
    // has to update both.
    EXPECT_EQ(rig.pref(keys::Money), 500);
    EXPECT_EQ(rig.shop->getMoney(), 500);
    // Every balance on screen follows: both shop headers and the window between levels.
    EXPECT_EQ(rig.text("WeaponWindow/ItemPanel/Header/Coins/Text"), "500");
    EXPECT_EQ(rig.text("WeaponWindow/CategoryPanel/Header/Coins/Text"), "500");
    EXPECT_EQ(rig.text("LevelProgressWindow/MoneyText"), "500");
    // Item keys are built from name and id together, while WeaponIndex holds the id alone. Buying
    // therefore writes an owned mark, moves the equipped mark from the pistol (0) to the pair (1)
    // and stores 1 as the index.
    EXPECT_EQ(rig.pref(keys::itemOwned("Dual Pistols", 1)), 1);
    EXPECT_EQ(rig.pref(keys::itemEquipped("Dual Pistols", 1)), 1);
    EXPECT_EQ(rig.pref(keys::itemEquipped("Pistol", 0)), 0);
    EXPECT_EQ(rig.pref(keys::WeaponIndex), 1);
    EXPECT_EQ(rig.pref(keys::UpgradeMessageShown), messages + 1);
    EXPECT_TRUE(rig.shown(ShopRig::itemPath("Dual Pistols") + "/SelectedText"));
    // The highlights were cleared and raised again for what 500 still buys: the pistol's first upgrade.
    EXPECT_TRUE(rig.shown(ShopRig::itemPath("Pistol") + "/BlinkImage"));
    // The revolver costs 2500, so 500 no longer lights it.
    EXPECT_FALSE(rig.shown(ShopRig::itemPath("Revolver") + "/BlinkImage"));
    EXPECT_TRUE(rig.at(ShopRig::categoryPath("HANDGUNS") + "/BlinkImage")->activeSelf());
}

// Before the rifle is equipped two items are marked at once: the shotgun from the save and the
// pistol, which equips itself when its category opens. Equipping the rifle must clear both,
// although neither belongs to its category.
TEST(ShopEquip, EquippingUnEquipsEveryItemOfEveryCategory) {
    ShopRig rig(sixGunShop(), {{keys::Money, 0},
                                {keys::CurrentLevel, 9},
                                {keys::itemOwned("Revolver", 5), 1},
                                {keys::itemOwned("Shotgun", 2), 1},
                                {keys::itemEquipped("Shotgun", 2), 1},  // left equipped by an earlier run
                                {keys::itemOwned("Assault Rifle", 3), 1}});
    rig.openCategory("HANDGUNS");
    // The item panel covers the category buttons, so it has to be closed before another category
    // can be pressed.
    ASSERT_TRUE(rig.press("WeaponWindow/ItemPanel/Header/CloseButton"));
    rig.openCategory("RIFLES");
    ASSERT_TRUE(rig.press(ShopRig::itemPath("Assault Rifle") + "/EquipButton"));
    struct Case {
        const char* name;
        int id;
        bool equipped;
    };
    // The revolver is owned but was never equipped; it shows that an item with nothing to clear
    // also ends up grey with its equip button on.
    const Case cases[] = {{"Pistol", 0, false}, {"Revolver", 5, false}, {"Shotgun", 2, false}, {"Assault Rifle", 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string at = ShopRig::itemPath(c.name);
        EXPECT_EQ(rig.item(c.name)->getComponent<engine::RoundedImage>()->color(), c.equipped ? kGreen : kGrey);
        // Three of these items belong to categories that are not open, so the object's own flag is
        // read; whether it can be seen would depend on the panels above it.
        EXPECT_EQ(rig.at(at + "/EquipButton")->activeSelf(), !c.equipped);
        EXPECT_EQ(rig.at(at + "/SelectedText")->activeSelf(), c.equipped);
        EXPECT_EQ(rig.pref(keys::itemEquipped(c.name, c.id)), c.equipped ? 1 : 0);
    }
    // Not owned and not free: left alone.
    EXPECT_FALSE(rig.prefs().hasKey(keys::itemEquipped("Sniper Rifle", 4)));
    EXPECT_EQ(rig.pref(keys::WeaponIndex), 3);
    // This mark belongs to the category in which something was equipped. SHOTGUNS gets none,
    // although its item lost the equipped mark, because clearing is not a choice made in that
    // category.
    EXPECT_EQ(rig.pref(keys::defaultItemChanged("RIFLES")), 1);
    EXPECT_EQ(rig.pref(keys::defaultItemChanged("HANDGUNS")), 1);  // the pistol equipped itself there
    EXPECT_FALSE(rig.prefs().hasKey(keys::defaultItemChanged("SHOTGUNS")));
    // The shotgun's category opened afterwards does not take the equipment back.
    ASSERT_TRUE(rig.press("WeaponWindow/ItemPanel/Header/CloseButton"));
    rig.openCategory("SHOTGUNS");
    EXPECT_EQ(rig.pref(keys::WeaponIndex), 3);
    EXPECT_FALSE(rig.shown(ShopRig::itemPath("Shotgun") + "/SelectedText"));
}

// The money and the level would both allow the purchase, so No is the only reason nothing is
// bought.
TEST(ShopDialog, NoClosesAndChangesNothing) {
    ShopRig rig(sixGunShop(), {{keys::Money, 9000}, {keys::CurrentLevel, 9}});
    rig.openCategory("RIFLES");
    // Taken once the category is open, because opening one can write keys itself, as HANDGUNS does
    // for its default item.
    const auto before = snapshot(rig.prefs());
    ASSERT_TRUE(rig.press(ShopRig::itemPath("Assault Rifle") + "/PurchaseButton"));
    ASSERT_TRUE(rig.press(ShopRig::kNo));
    EXPECT_FALSE(rig.shown("WeaponWindow/ConfirmationPanel"));
    EXPECT_TRUE(same(before, snapshot(rig.prefs())));
    EXPECT_EQ(rig.shop->getMoney(), 9000);
    // A listener left on Yes would run again with the next question and buy the item refused here.
    EXPECT_EQ(rig.button(ShopRig::kYes)->listenerCount(), 0u);
}

// Calls the handler directly, because the open dialog covers the purchase button and a second
// press could not reach it.
TEST(ShopDialog, PurchaseAskedTwiceThenYesChargesOnce) {
    ShopRig rig(sixGunShop(), {{keys::Money, 9000}, {keys::CurrentLevel, 9}});
    rig.openCategory("RIFLES");
    Item* rifle = rig.item("Assault Rifle");
    rifle->OnPurchaseItemButtonClicked();
    rifle->OnPurchaseItemButtonClicked();
    // The balance alone would not show a doubled listener: after the first payment 4000 is left,
    // too little for another 5000, and the second run would be refused. The listener count is what
    // proves the question replaced the earlier one.
    EXPECT_EQ(rig.button(ShopRig::kYes)->listenerCount(), 1u);
    ASSERT_TRUE(rig.press(ShopRig::kYes));
    EXPECT_EQ(rig.pref(keys::Money), 4000);
    EXPECT_EQ(rig.pref(keys::UpgradeMessageShown), 1);
}

// Affordability is settled twice, when the button is pressed and when Yes is. The 5000 here just
// covers the rifle, so the question can be raised in both cases before the balance falls to 100.
TEST(ShopDialog, YesChecksTheMoneyAgainBeforePaying) {
    struct Case {
        const char* name;
        const char* button;
    };
    for (const Case c : {Case{"purchase", "/PurchaseButton"}, Case{"upgrade", "/UpgradeButton"}}) {
        SCOPED_TRACE(c.name);
        ShopRig rig(sixGunShop(), {{keys::Money, 5000}, {keys::CurrentLevel, 9}, {keys::itemOwned("Shotgun", 2), 1}});
        // One side has to be a std::string, since comparing two const char* values would compare
        // addresses and not the text.
        rig.openCategory(c.button == std::string("/PurchaseButton") ? "RIFLES" : "SHOTGUNS");
        const std::string item = c.button == std::string("/PurchaseButton") ? "Assault Rifle" : "Shotgun";
        ASSERT_TRUE(rig.press(ShopRig::itemPath(item) + c.button));
        // The balance drops while the question stands (another purchase through the same dialog).
        rig.shop->money = 100;
        // Taken after the balance was lowered, so only what Yes does can make a difference.
        const auto before = snapshot(rig.prefs());
        ASSERT_TRUE(rig.press(ShopRig::kYes));
        EXPECT_TRUE(same(before, snapshot(rig.prefs())));
        EXPECT_EQ(rig.shop->money, 100);
        EXPECT_FALSE(rig.shown("WeaponWindow/ConfirmationPanel"));
    }
}

TEST(ShopDialog, IsModalOverTheShopAndTheShopOverEverything) {
    ShopRig rig(sixGunShop(), {{keys::Money, 9000}, {keys::CurrentLevel, 9}});
    // Asks whether a touch would get through to the button, which is stricter than being shown:
    // START stays on screen beneath the shop and still must not react.
    auto reachable = [&](const std::string& path) { return rig.ui().reachable(*rig.button(path)); };
    EXPECT_TRUE(reachable("LevelProgressWindow/StartButton"));
    rig.openShop();
    EXPECT_FALSE(reachable("LevelProgressWindow/StartButton"));
    EXPECT_FALSE(reachable("LevelProgressWindow/WeaponsButton"));
    // A finger where START is drawn meets the shop.
    rig.t.app->input().queueTouch(0, engine::TouchPhase::Began, {640.0f, 252.0f});
    // The press and the release each get a frame of their own, so the UI sees a complete tap. If
    // it had reached START, the state would no longer be PAUSED.
    rig.t.frames(1);
    rig.t.app->input().queueTouch(0, engine::TouchPhase::Ended, {640.0f, 252.0f});
    rig.t.frames(1);
    EXPECT_EQ(rig.gc->gameState, GameController::PAUSED);

    rig.openCategory("RIFLES");
    EXPECT_FALSE(reachable(ShopRig::categoryPath("HANDGUNS")));  // under the item panel
    ASSERT_TRUE(rig.press(ShopRig::itemPath("Assault Rifle") + "/PurchaseButton"));
    EXPECT_FALSE(reachable(ShopRig::itemPath("Sniper Rifle") + "/PurchaseButton"));
    EXPECT_FALSE(reachable("WeaponWindow/ItemPanel/Header/CloseButton"));
    EXPECT_TRUE(reachable(ShopRig::kYes));
    EXPECT_TRUE(reachable(ShopRig::kNo));
    // Buttons covered by the dialog must be missing from this list, and as vectors compare in
    // order, Yes has to come before No.
    std::vector<std::string> shown;
    for (engine::Button* b : rig.ui().shownButtons()) shown.push_back(b->gameObject().path());
    EXPECT_EQ(shown, (std::vector<std::string>{ShopRig::kYes, ShopRig::kNo}));
}

TEST(ShopHighlights, TwoAffordableItemsOfOneCategoryCountTwoAndLightTheirCategory) {
    ShopRig rig(sixGunShop(), {{keys::Money, 4000}, {keys::CurrentLevel, 3}});
    // Building the rig already runs the counts for the window between levels, which raises
    // highlights. Clearing them first ties what is lit below to the calls made here.
    rig.shop->resetCategoryBlink();
    rig.shop->resetItemBlink();
    // Dual pistols (1500) and the revolver (2500), both from level 3; the pistol is owned by default.
    EXPECT_EQ(rig.shop->getAvailableItems(), 2);
    // Counting also switches the highlights on, for the item and for its category. The shop is not
    // open, so the objects' own flags are read.
    EXPECT_TRUE(rig.at(ShopRig::categoryPath("HANDGUNS") + "/BlinkImage")->activeSelf());
    EXPECT_FALSE(rig.at(ShopRig::categoryPath("RIFLES") + "/BlinkImage")->activeSelf());
    EXPECT_TRUE(rig.at(ShopRig::itemPath("Revolver") + "/BlinkImage")->activeSelf());
    // Still dark, because the item count passes over owned items; the upgrade count below is what
    // lights it.
    EXPECT_FALSE(rig.at(ShopRig::itemPath("Pistol") + "/BlinkImage")->activeSelf());
    // The pistol's first upgrade (250) is affordable through its untouched default.
    EXPECT_EQ(rig.shop->getAvailableUpgrades(), 1);
    EXPECT_TRUE(rig.at(ShopRig::itemPath("Pistol") + "/BlinkImage")->activeSelf());
    rig.shop->resetCategoryBlink();
    rig.shop->resetItemBlink();
    // Both resets are needed for this state, as items and categories keep separate highlights.
    for (Item* item : rig.shop->items()) EXPECT_FALSE(item->gameObject().child("BlinkImage")->activeSelf());
    for (Category* c : rig.shop->categories()) EXPECT_FALSE(c->gameObject().child("BlinkImage")->activeSelf());
}

// Only SHOTGUNS is saved as locked. RIFLES has no saved key in this rig and opens, so a missing
// key does not lock it.
TEST(ShopCategories, ALockedCategoryShowsItsNameAndDoesNothing) {
    ShopRig rig(sixGunShop(), {{keys::Money, 9000}, {keys::categoryUnlocked("SHOTGUNS"), 0}});
    rig.openShop();
    EXPECT_EQ(rig.text(ShopRig::categoryPath("SHOTGUNS") + "/NameText"), "SHOTGUNS");
    // Clicks the button itself without going through a touch, so the refusal has to come from the
    // category and cannot be owed to something covering it.
    rig.button(ShopRig::categoryPath("SHOTGUNS"))->click();
    rig.t.frames(1);
    EXPECT_FALSE(rig.shown("WeaponWindow/ItemPanel"));
    rig.button(ShopRig::categoryPath("RIFLES"))->click();
    rig.t.frames(1);
    EXPECT_TRUE(rig.shown("WeaponWindow/ItemPanel"));
    EXPECT_EQ(rig.text("WeaponWindow/ItemPanel/Header/Text"), "RIFLES");
    // Only the open category's items are shown.
    EXPECT_TRUE(rig.shown(ShopRig::itemPath("Sniper Rifle")));
    EXPECT_FALSE(rig.shown(ShopRig::itemPath("Pistol")));
}

// Items and weapons are matched by id, not by name or by place in a list.
TEST(ShopWeapons, EachItemSellsTheGunWithItsId) {
    ShopRig rig(sixGunShop());
    for (Item* item : rig.shop->items()) {
        SCOPED_TRACE(item->itemName);
        Weapon* w = rig.shop->getWeaponWithID(item->itemID);
        // Asserted, not expected, because the next check dereferences the pointer.
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->weaponID, item->itemID);
    }
    // An unknown id gives null, so a caller with an id from elsewhere has to check the result.
    EXPECT_EQ(rig.shop->getWeaponWithID(99), nullptr);
}
