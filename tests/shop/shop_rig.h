#pragma once
// The shop and the window between levels as the game builds them, over the shipped guns, on a headless
// app: a disabled game controller stands in for the level (its refresh of the hints is all they use).
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/level_progress_window.h"
#include "content/shop_data.h"
#include "content/shop_window.h"
#include "content/weapon_data.h"
#include "content/weapon_templates.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "game_flow/game_controller.h"
#include "game_flow/level_progress.h"
#include "game_flow/prefs_keys.h"
#include "shop/category.h"
#include "shop/item.h"
#include "shop/item_manager.h"
#include "support/test_app.h"
#include "weapons/weapon.h"
#include "weapons/weapon_controller.h"

namespace shop_testing {

namespace keys = prefs_keys;

// One item line of a shop file: name, id (a shipped weapon), category, price, level needed, default.
inline content::ItemData itemData(std::string name, int id, std::string category, int price, int level = 1,
                                  bool isDefault = false, int multiplier = 1) {
    return {std::move(name), id, std::move(category), price, level, isDefault, multiplier};
}

inline content::ShopData shopOf(std::vector<std::string> categories, std::vector<content::ItemData> items) {
    content::ShopData s;
    for (auto& c : categories) s.categories.push_back({c});
    s.items = std::move(items);
    return s;
}

// The shipped file's layout (the pistol free and equipped by default, two more handguns, a shotgun, two
// rifles) with prices and levels of its own, so that tuning the shipped prices leaves these tests standing.
inline content::ShopData sixGunShop() {
    return shopOf({"HANDGUNS", "SHOTGUNS", "RIFLES"},
                  {itemData("Pistol", 0, "HANDGUNS", 0, 1, true), itemData("Dual Pistols", 1, "HANDGUNS", 1500, 3),
                   itemData("Revolver", 5, "HANDGUNS", 2500, 3), itemData("Shotgun", 2, "SHOTGUNS", 3500, 4),
                   itemData("Assault Rifle", 3, "RIFLES", 5000, 5, false, 2),
                   itemData("Sniper Rifle", 4, "RIFLES", 8000, 6, false, 2)});
}

// A saved key and its value.
struct Saved {
    Saved(std::string_view k, int v) : key(k), value(v) {}
    std::string key;
    int value;
};

struct ShopRig {
    testing_support::TestApp t;
    GameController* gc = nullptr;
    engine::GameObject* holder = nullptr;
    ItemManager* shop = nullptr;
    LevelProgress* progress = nullptr;

    // `saved` is written before anything is built, as a previous run would have left it.
    explicit ShopRig(const content::ShopData& data, std::vector<Saved> saved = {},
                     engine::Vec2 screen = {1280.0f, 720.0f}) {
        engine::App& app = *t.app;
        app.input().setScreenSize(static_cast<int>(screen.x), static_cast<int>(screen.y));
        for (const Saved& k : saved) app.prefs().setInt(k.key, k.value);
        engine::Scene& s = t.scene();
        engine::UiSystem::of(s);
        gc = &s.createObject("GameController").addComponent<GameController>();
        gc->setEnabled(false);  // no level: only its refresh of the hints runs
        holder = &s.createObject("WeaponHolder");
        std::vector<content::WeaponData> weapons;
        std::string error;
        EXPECT_TRUE(content::loadWeapons(std::string(UT_CONTENT_DIR) + "/weapons.json", weapons, error)) << error;
        content::buildWeaponSet(s, *holder, weapons);
        holder->addComponent<WeaponController>();
        progress = &content::buildLevelProgressWindow(s, *gc);
        shop = &content::buildShopWindow(s, data, *holder);
        progress->weaponWindow = &shop->gameObject();
        gc->weaponWindow = &shop->gameObject();
        t.frames(1);
    }

    engine::Scene& scene() { return t.scene(); }
    engine::Prefs& prefs() { return t.app->prefs(); }
    int pref(std::string_view key, int fallback = 0) { return prefs().getInt(key, fallback); }
    engine::UiSystem& ui() { return *scene().system<engine::UiSystem>(); }

    engine::GameObject* at(const std::string& path) { return scene().findPath(path); }
    bool shown(const std::string& path) {
        engine::GameObject* o = at(path);
        return o && o->activeInHierarchy();
    }
    std::string text(const std::string& path) {
        engine::GameObject* o = at(path);
        auto* label = o ? o->getComponent<engine::Text>() : nullptr;
        return label ? label->text() : "<no label " + path + ">";
    }
    engine::Button* button(const std::string& path) {
        engine::GameObject* o = at(path);
        return o ? o->getComponent<engine::Button>() : nullptr;
    }
    // A tap as the player makes it: only a button the player can reach takes it.
    bool press(const std::string& path) {
        engine::Button* b = button(path);
        if (!b || !ui().reachable(*b)) return false;
        b->click();
        t.frames(1);
        return true;
    }

    static std::string itemPath(const std::string& name) { return "WeaponWindow/ItemPanel/Viewport/Items/" + name; }
    static std::string categoryPath(const std::string& name) {
        return "WeaponWindow/CategoryPanel/Categories/" + name;
    }
    static constexpr const char* kYes = "WeaponWindow/ConfirmationPanel/ConfirmationDialog/YesButton";
    static constexpr const char* kNo = "WeaponWindow/ConfirmationPanel/ConfirmationDialog/NoButton";

    Item* item(const std::string& name) {
        engine::GameObject* o = at(itemPath(name));
        return o ? o->getComponent<Item>() : nullptr;
    }
    void openShop() {
        progress->showWeaponWindow();
        t.frames(1);
    }
    void openCategory(const std::string& name) {
        if (!shown("WeaponWindow")) openShop();
        ASSERT_TRUE(press(categoryPath(name))) << name;
    }
};

}  // namespace shop_testing
