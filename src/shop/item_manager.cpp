/*
 * Runs the weapon shop's panels, balance and equipping. showItemPanel opens one category's items;
 * a purchase or an upgrade ends in pay, which lowers and stores the balance, equips the item and
 * redraws what shows the money. The money field is a copy of the stored balance, so it is reread
 * before anything affordable is counted and written back after a payment. Items and categories are
 * looked up in the scene at each call, while weapons are kept in a list that is filled when found
 * empty.
 */
#include "shop/item_manager.h"

#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/scene_manager.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/rounded_image.h"
#include "engine/ui/text.h"
#include "engine/ui/window.h"
#include "game_flow/game_controller.h"
#include "game_flow/level_progress.h"
#include "game_flow/prefs_keys.h"
#include "shop/category.h"
#include "shop/item.h"
#include "sound/sound_manager.h"
#include "weapons/weapon.h"

namespace keys = prefs_keys;

namespace {

const engine::Vec4 kUnequippedColor{0.2f, 0.2f, 0.2f, 1.0f};
const engine::Vec4 kEquippedColor{0.2f, 0.5f, 0.35f, 1.0f};

// Gives null when the root, the child or the component is missing, so callers test one pointer and
// a panel without that label is skipped.
engine::Text* textAt(engine::GameObject* root, std::string_view path) {
    engine::GameObject* o = root ? root->find(path) : nullptr;
    return o ? o->getComponent<engine::Text>() : nullptr;
}

engine::Button* buttonAt(engine::GameObject* root, std::string_view path) {
    engine::GameObject* o = root ? root->find(path) : nullptr;
    return o ? o->getComponent<engine::Button>() : nullptr;
}

void setShown(engine::GameObject* root, std::string_view path, bool on) {
    if (engine::GameObject* o = root ? root->find(path) : nullptr) o->setActive(on);
}

// The listener keeps a Ref and asks it for the target at each click, so a click after the target
// has gone does nothing instead of calling through a dangling pointer.
template <class T>
void bind(engine::Button* button, T* target, void (T::*method)()) {
    if (!button) return;
    button->addClickListener([self = engine::Ref<T>(target), method] {
        if (T* t = self.get()) (t->*method)();
    });
}

}  // namespace

void ItemManager::created() {
    app().platform().setScreenNeverSleep(true);
    ins = this;
}

// Clears the shared pointer only if it still points here; an instance that has since taken over
// stays registered.
void ItemManager::destroyed() {
    if (ins == this) ins = nullptr;
}

void ItemManager::started() {
    if (weapons.empty()) fillWeapons();
    // The balance has to be read before showMoney, which prints the field and not the stored
    // value.
    readMoney();
    showMoney();

    engine::hide(confirmationPanel.get());
    engine::hide(loadingImage.get());
    engine::hide(itemPanel.get());
    engine::show(categoryPanel.get());

    bind(buttonAt(itemPanel.get(), "Header/CloseButton"), this, &ItemManager::closeItemPanel);
    bind(buttonAt(categoryPanel.get(), "Header/CloseButton"), this, &ItemManager::closeWeaponWindow);

    // Items hidden by the scene at this point are left to bindings of their own.
    for (Item* item : items()) {
        if (!item->gameObject().activeSelf()) continue;
        engine::GameObject& obj = item->gameObject();
        bind(buttonAt(&obj, "PurchaseButton"), item, &Item::OnPurchaseItemButtonClicked);
        bind(buttonAt(&obj, "UpgradeButton"), item, &Item::OnUpgradeItemButtonClicked);
        bind(buttonAt(&obj, "EquipButton"), item, &Item::OnEquipItemButtonClicked);
    }
}

// Hidden items must be included, because showItemPanel hides every item first and could not find
// them again for another category.
std::vector<Item*> ItemManager::items() const {
    engine::GameObject* root = itemRoot.get();
    return root ? root->getComponentsInChildren<Item>(true) : std::vector<Item*>{};
}

std::vector<Category*> ItemManager::categories() const {
    engine::GameObject* root = categoryRoot.get();
    return root ? root->getComponentsInChildren<Category>(true) : std::vector<Category*>{};
}

void ItemManager::fillWeapons() {
    // Emptied first so that a second fill does not list each weapon twice.
    weapons.clear();
    if (engine::GameObject* root = weaponsRoot.get())
        for (Weapon* w : root->getComponentsInChildren<Weapon>(true)) weapons.emplace_back(w);
}

void ItemManager::readMoney() { money = app().prefs().getInt(keys::Money, keys::MoneyDefault); }

void ItemManager::showMoney() {
    const std::string text = app().culture().formatN0(money);
    if (engine::Text* t = textAt(itemPanel.get(), "Header/Coins/Text")) t->setText(text);
    if (engine::Text* t = textAt(categoryPanel.get(), "Header/Coins/Text")) t->setText(text);
}

void ItemManager::click() {
    if (SoundManager::ins) SoundManager::ins->playButtonClick();
}

// Works in two passes over one list: all items are hidden, then those of the chosen category are
// shown and initialised. The category is remembered because updateItemButtons redraws only its
// items. A null category leaves the panel as it was.
void ItemManager::showItemPanel(Category* cb) {
    if (!cb) return;
    category = cb;
    const std::vector<Item*> all = items();
    for (Item* item : all) item->gameObject().setActive(false);
    for (Item* item : all) {
        if (item->categoryName != cb->categoryName) continue;
        item->gameObject().setActive(true);
        item->init();
    }
    if (engine::Text* t = textAt(itemPanel.get(), "Header/Text")) t->setText(cb->categoryName);
    engine::show(itemPanel.get());
}

void ItemManager::closeItemPanel() {
    click();
    engine::hide(itemPanel.get());
}

void ItemManager::closeWeaponWindow() {
    click();
    engine::hide(weaponWindow.get());
    engine::hide(itemPanel.get());
    if (GameController::ins) GameController::ins->updateAvailableUpgradesAndItems();
}

void ItemManager::loadLevel(const std::string& name) {
    engine::show(loadingImage.get());
    app().scenes().load(name);
}

void ItemManager::loadPreviousMenu() { loadLevel("MainMenu"); }

// Makes newItem the one equipped weapon of the whole shop, not just of its category. The loop
// first clears the equipped mark of every item that could carry it, newItem included if it is
// owned or free, so the writes for newItem must come after the loop.
void ItemManager::equipItem(Item* newItem) {
    if (!newItem) return;
    engine::Prefs& prefs = app().prefs();
    engine::PrefsBatch equip(prefs);
    for (Item* item : items()) {
        // Owned as saved too: an item of a category not opened in this scene has not read its key yet, and
        // left equipped it would equip itself again when its category opens.
        const bool owned = item->owned || prefs.getInt(item->ownedKey(), keys::ItemOwnedDefault) == 1;
        // An item that is neither owned nor free cannot be equipped and is left alone: one priced
        // 500 and not owned is skipped, one priced 0 is processed without being owned.
        if (!owned && item->itemPrice != 0) continue;
        if (auto* look = item->getComponent<engine::RoundedImage>()) look->setColor(kUnequippedColor);
        item->setShown("EquipButton", true);
        item->setShown("SelectedText", false);
        prefs.setInt(item->equippedKey(), 0);
        prefs.save();
    }
    newItem->setShown("EquipButton", false);
    newItem->setShown("SelectedText", true);
    prefs.setInt(newItem->ownedKey(), 1);
    prefs.save();
    prefs.setInt(newItem->equippedKey(), 1);
    prefs.save();
    prefs.setInt(keys::WeaponIndex, newItem->itemID);
    prefs.save();
    // Once this is set, the category's default item no longer counts as owned merely for being the
    // default.
    prefs.setInt(keys::defaultItemChanged(newItem->categoryName), 1);
    prefs.save();
    click();
    if (auto* look = newItem->getComponent<engine::RoundedImage>()) look->setColor(kEquippedColor);
}

// Precondition: the balance covers the cost, since the two are not compared here. The new balance
// is stored and put in the money field before any label or button is refreshed, so what is redrawn
// sees the sum after payment. For example, 1200 less a cost of 500 stores and shows 700.
void ItemManager::pay(Item* item, int cost) {
    engine::Prefs& prefs = app().prefs();
    money = engine::subSaturated(money, cost);
    prefs.setInt(keys::Money, money);
    prefs.save();
    // Every balance on screen follows the payment, the shop's two headers and the window between levels.
    showMoney();
    if (GameController::ins && GameController::ins->levelProgress) GameController::ins->levelProgress->showMoney();
    equipItem(item);
    // Highlights mark what was affordable at the old balance, so they are all switched off, in
    // other categories too. They return with the next count.
    resetCategoryBlink();
    resetItemBlink();
    updateItemButtons();
    closeConfirmationDialog();
    click();
    // The saturating sum keeps the counter at the largest int instead of letting it wrap to a
    // negative value.
    prefs.setInt(keys::UpgradeMessageShown,
                 engine::addSaturated(prefs.getInt(keys::UpgradeMessageShown, keys::UpgradeMessageShownDefault), 1));
    prefs.save();
}

void ItemManager::purchaseItem(Item* item) {
    if (item) pay(item, item->itemPrice);
}

// upgradeCost must still be the price of the level being bought at this call. It is passed by
// value, so a later change to the field does not alter the sum taken.
void ItemManager::upgradeItem(Item* item) {
    if (item) pay(item, item->upgradeCost);
}

// Does nothing until showItemPanel has set a category. Items of other categories can wait, since
// opening their category initialises them.
void ItemManager::updateItemButtons() {
    Category* open = category.get();
    if (!open) return;
    for (Item* item : items()) {
        if (item->categoryName != open->categoryName) continue;
        item->updatePurchaseButton();
        item->updateUpgradeButton();
    }
}

// An empty action leaves its button without a listener, so pressing it does not even close the
// dialog. A caller that wants NO to close it must pass an action that does so.
void ItemManager::showConfirmationDialog(const std::string& msg, Action yesAction, Action noAction) {
    engine::GameObject* dialog = confirmationDialog.get();
    engine::Button* yes = buttonAt(dialog, "YesButton");
    engine::Button* no = buttonAt(dialog, "NoButton");
    if (yes) {
        yes->removeAllListeners();
        if (yesAction) yes->addClickListener(std::move(yesAction));
    }
    if (no) {
        no->removeAllListeners();
        if (noAction) no->addClickListener(std::move(noAction));
    }
    if (engine::Text* t = textAt(dialog, "Text")) t->setText(msg);
    engine::show(confirmationPanel.get());
    click();
}

void ItemManager::closeConfirmationDialog() {
    engine::GameObject* dialog = confirmationDialog.get();
    // Dropping both actions here means that no answer to this question is left behind for a later
    // click.
    if (engine::Button* yes = buttonAt(dialog, "YesButton")) yes->removeAllListeners();
    if (engine::Button* no = buttonAt(dialog, "NoButton")) no->removeAllListeners();
    engine::hide(confirmationPanel.get());
    click();
}

// Returns the first match in hierarchy order, so with duplicate IDs the later weapon is never
// found; null if there is no match. Filling the list on demand lets this work before started() has
// run.
Weapon* ItemManager::getWeaponWithID(int id) {
    if (weapons.empty()) fillWeapons();
    for (const engine::Ref<Weapon>& w : weapons)
        if (Weapon* weapon = w.get(); weapon && weapon->weaponID == id) return weapon;
    return nullptr;
}

// Counts items, not categories: two upgradable items in one category give 2 but light one category
// highlight. It only switches highlights on, so those of an earlier count stay until they are
// reset.
int ItemManager::getAvailableUpgrades() {
    if (weapons.empty()) fillWeapons();
    readMoney();
    int count = 0;
    for (Item* item : items()) {
        if (!item->isUpgradeAvailable()) continue;
        item->setShown("BlinkImage", true);
        activateCategoryBlink(item->categoryName);
        ++count;
    }
    return count;
}

// Lights the same images as getAvailableUpgrades, and neither switches any off, so the two counts
// can run in either order and their highlights add up.
int ItemManager::getAvailableItems() {
    if (weapons.empty()) fillWeapons();
    readMoney();
    int count = 0;
    for (Item* item : items()) {
        if (!item->isItemAvailable()) continue;
        item->setShown("BlinkImage", true);
        activateCategoryBlink(item->categoryName);
        ++count;
    }
    return count;
}

// Every category with this name is switched, and an unknown name changes nothing.
void ItemManager::setCategoryBlink(const std::string& categoryName, bool on) {
    for (Category* c : categories())
        if (c->categoryName == categoryName) setShown(&c->gameObject(), "BlinkImage", on);
}

void ItemManager::activateCategoryBlink(const std::string& categoryName) { setCategoryBlink(categoryName, true); }

void ItemManager::deActivateCategoryBlink(const std::string& categoryName) { setCategoryBlink(categoryName, false); }

void ItemManager::resetCategoryBlink() {
    for (Category* c : categories()) setShown(&c->gameObject(), "BlinkImage", false);
}

void ItemManager::resetItemBlink() {
    for (Item* item : items()) item->setShown("BlinkImage", false);
}
