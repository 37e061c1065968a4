#pragma once
// Every key of the saved progress, defined once. Readers pass the default named beside each key.
#include <string>
#include <string_view>

namespace prefs_keys {

inline constexpr std::string_view CurrentLevel = "CurrentLevel";          // default 1
inline constexpr std::string_view Money = "Money";                        // default 0
inline constexpr std::string_view StartOverLevel = "StartOverLevel";      // default 3
inline constexpr std::string_view LevelsPlayed = "LevelsPlayed";          // default 0
inline constexpr std::string_view AdsCounter = "AdsCounter";              // default 0
inline constexpr std::string_view UserRatedGame = "UserRatedGame";        // default 0
inline constexpr std::string_view Sounds = "Sounds";                      // default 1
inline constexpr std::string_view CurrentHorse = "CurrentHorse";          // default 0
inline constexpr std::string_view WeaponIndex = "WeaponIndex";            // default 0
inline constexpr std::string_view UpgradeMessageShown = "UpgradeMessageShown";  // default 0

inline constexpr int CurrentLevelDefault = 1;
inline constexpr int MoneyDefault = 0;
inline constexpr int StartOverLevelDefault = 3;
inline constexpr int LevelsPlayedDefault = 0;
inline constexpr int AdsCounterDefault = 0;
inline constexpr int UserRatedGameDefault = 0;
inline constexpr int SoundsDefault = 1;
inline constexpr int CurrentHorseDefault = 0;
inline constexpr int WeaponIndexDefault = 0;
inline constexpr int UpgradeMessageShownDefault = 0;
inline constexpr int CategoryUnlockedDefault = 1;
inline constexpr int WeaponUpgradeDefault = 0;
inline constexpr int ItemOwnedDefault = 0;
inline constexpr int ItemEquippedDefault = 0;
inline constexpr int DefaultItemChangedDefault = 0;

// Every key above, and the prefixes of the composite keys below: names nothing else may take.
inline constexpr std::string_view kFixedKeys[] = {CurrentLevel, Money,       StartOverLevel, LevelsPlayed,
                                                  AdsCounter,   UserRatedGame, Sounds,        CurrentHorse,
                                                  WeaponIndex,  UpgradeMessageShown};
inline constexpr std::string_view kCompositePrefixes[] = {"LevelUnlocked_", "CategoryUnlocked_", "WeaponUpgrade_",
                                                          "ItemOwned_",     "ItemEquipped_",     "DefaultItemChanged_"};

// Composite keys: the prefix, then the name or decimal id, nothing escaped.
std::string levelUnlocked(int level);                                // "LevelUnlocked_1"
std::string categoryUnlocked(std::string_view category);             // "CategoryUnlocked_Rifles"
std::string weaponUpgrade(int id);                                   // "WeaponUpgrade_12"
std::string itemOwned(std::string_view itemName, int itemId);        // "ItemOwned_Knife_12"
std::string itemEquipped(std::string_view itemName, int itemId);     // "ItemEquipped_Knife_12"
std::string defaultItemChanged(std::string_view category);           // "DefaultItemChanged_Rifles"
// An upkeep job is stored under the thumbnail's title, unchanged.
inline std::string upkeepJob(std::string_view title) { return std::string(title); }

}  // namespace prefs_keys
