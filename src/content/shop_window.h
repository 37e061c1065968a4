#pragma once
// The weapon shop window, built from content/shop.json.
//
// Object paths of the shop's buttons (the names in capitals are the category and item names of the file):
//   WeaponWindow/CategoryPanel/Header/CloseButton                     close the shop
//   WeaponWindow/CategoryPanel/Categories/<categoryName>              open a category
//   WeaponWindow/ItemPanel/Header/CloseButton                         back to the categories
//   WeaponWindow/ItemPanel/Viewport/Items/<itemName>/PurchaseButton   buy (asks first)
//   WeaponWindow/ItemPanel/Viewport/Items/<itemName>/UpgradeButton    upgrade (asks first)
//   WeaponWindow/ItemPanel/Viewport/Items/<itemName>/EquipButton      equip
//   WeaponWindow/ConfirmationPanel/ConfirmationDialog/YesButton, .../NoButton
#include <string>

#include "content/shop_data.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine
class ItemManager;

namespace content {

// Picture names of the guns as the shop shows them.
std::string gunPictureName(int weaponID);

// The shop: modal over everything built before it, with its confirmation dialog modal over the shop and
// the item list scrolling inside its frame. `weaponsRoot` holds the player's guns: the items sell them
// and each item's picture is drawn from its gun's model. Built hidden windows are hidden by the game
// controller at start-up.
ItemManager& buildShopWindow(engine::Scene& scene, const ShopData& shop, engine::GameObject& weaponsRoot);

}  // namespace content
