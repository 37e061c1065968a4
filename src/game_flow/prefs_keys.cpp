/*
 * Builds the saved-progress keys that carry a name or number by appending it to a fixed prefix.
 * Reads and writes meet only if both sides spell a key identically, so changing a prefix or
 * separator would orphan values already stored.
 */
#include "game_flow/prefs_keys.h"

namespace prefs_keys {

namespace {
// Copies the prefix into a string first, since two string views cannot be added together.
std::string join(std::string_view prefix, std::string_view rest) {
    std::string k(prefix);
    k += rest;
    return k;
}
}  // namespace

std::string levelUnlocked(int level) { return join("LevelUnlocked_", std::to_string(level)); }
std::string categoryUnlocked(std::string_view category) { return join("CategoryUnlocked_", category); }
std::string weaponUpgrade(int id) { return join("WeaponUpgrade_", std::to_string(id)); }
// The id keeps items with the same name apart: Knife 12 and Knife 13 have separate entries.
std::string itemOwned(std::string_view itemName, int itemId) {
    return join("ItemOwned_", itemName) + "_" + std::to_string(itemId);
}
std::string itemEquipped(std::string_view itemName, int itemId) {
    return join("ItemEquipped_", itemName) + "_" + std::to_string(itemId);
}
std::string defaultItemChanged(std::string_view category) { return join("DefaultItemChanged_", category); }

}  // namespace prefs_keys
