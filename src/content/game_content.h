#pragma once
#include <string>
#include <vector>

#include "content/level_data.h"
#include "content/shop_data.h"
#include "content/thumbnail_data.h"
#include "content/weapon_data.h"

namespace content {

// Everything read from content/ at start-up, checked before anything plays.
struct GameContent {
    std::vector<LevelData> levels;
    std::vector<WeaponData> weapons;  // content/weapons.json, in shop order
    ShopData shop;                    // content/shop.json
    ThumbnailsData thumbnails;        // content/thumbnails.json: the main menu's trains and shelters
};

// Loads and checks every content file under `dir`; on a fault returns false with one line in `error`.
bool loadGameContent(const std::string& dir, GameContent& out, std::string& error);

}  // namespace content
