#pragma once
// The weapon shop: content/shop.json, {"categories": [category, ...], "items": [item, ...]}.
//
// A category: {"categoryName": name shown on its button (non-empty, unique)}.
// An item, one per gun, in list order:
//   "itemName"               shown on the item, part of its saved keys (non-empty, no "/")
//   "itemID"                 the weaponID of the gun it sells, unique
//   "categoryName"           a category of the list
//   "itemPrice"              0 (free) to 1000000
//   "gameLevelNeeded"        1 to 1000, the level from which it can be bought
//   "defaultItem"            bool, default false; at most one per category, and only a free item
//   "upgradeCostMultiplier"  1 to 100, default 1
// An item never costs less than an item with a lower "gameLevelNeeded". Unknown and repeated keys are faults.
#include <string>
#include <vector>

#include "content/weapon_data.h"

namespace content {

struct CategoryData {
    std::string categoryName;
};

struct ItemData {
    std::string itemName;
    int itemID = 0;
    std::string categoryName;
    int itemPrice = 0;
    int gameLevelNeeded = 1;
    bool defaultItem = false;
    int upgradeCostMultiplier = 1;
};

struct ShopData {
    std::vector<CategoryData> categories;
    std::vector<ItemData> items;
};

inline constexpr int kMaxItemPrice = 1000000;
inline constexpr int kMaxLevelNeeded = 1000;
inline constexpr int kMaxUpgradeCostMultiplier = 100;

// Parses the file's text on its own. On a fault returns false, leaves `out` untouched and sets `error` to
// one line "<file>: <field> <what is wrong>".
bool parseShopText(const std::string& text, const std::string& file, ShopData& out, std::string& error);
// What the shop needs of the other content: each item names a weapon whose two upgrade tables are equally
// long, and its level can be reached (at most one past the last of `levelCount` levels).
bool checkShopAgainst(const ShopData& shop, const std::vector<WeaponData>& weapons, int levelCount,
                      const std::string& file, std::string& error);
bool loadShop(const std::string& path, ShopData& out, std::string& error);

}  // namespace content
