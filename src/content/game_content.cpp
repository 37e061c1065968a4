/*
 * Loads the game's content files and cross-checks them before handing anything over. Results
 * gather in a local GameContent, the first fault ends the load with its message in error, and
 * later checks rely on data read earlier. Zombie kinds are not part of that result: they go to
 * setZombieKinds() once the levels have been checked against them.
 */
#include "content/game_content.h"

#include "content/zombie_templates.h"

#include <algorithm>

namespace content {

namespace {

// Every zombie kind a level names must be one the zombies file defines.
bool checkLevelKinds(const std::vector<LevelData>& levels, const std::vector<ZombieKind>& kinds,
                     const std::string& zombiesFile, std::string& error) {
    auto known = [&](const std::string& name) {
        return std::any_of(kinds.begin(), kinds.end(), [&](const ZombieKind& k) { return k.name == name; });
    };
    // Returns false so that a caller can report and fail in one statement; the field text carries
    // the index, as in zombies.list[2].type.
    auto unknown = [&](const LevelData& level, const std::string& field, const std::string& name) {
        error = level.file + ": " + field + " = \"" + name + "\" is not a kind defined in " + zombiesFile;
        return false;
    };
    for (const LevelData& level : levels) {
        for (std::size_t i = 0; i < level.zombies.size(); ++i)
            if (!known(level.zombies[i].type))
                return unknown(level, "zombies.list[" + std::to_string(i) + "].type", level.zombies[i].type);
        // The spawner is optional, so this test must come before it is dereferenced below.
        if (!level.spawner) continue;
        const std::vector<std::string>& types = level.spawner->types;
        for (std::size_t i = 0; i < types.size(); ++i)
            if (!known(types[i])) return unknown(level, "zombieSpawner.types[" + std::to_string(i) + "]", types[i]);
    }
    return true;
}

}  // namespace

bool loadGameContent(const std::string& dir, GameContent& out, std::string& error) {
    GameContent loaded;
    if (!loadLevels(dir + "/levels", loaded.levels, error)) return false;
    if (!loadWeapons(dir + "/weapons.json", loaded.weapons, error)) return false;
    const std::string shopFile = dir + "/shop.json";
    // The shop is checked against the weapons and the level count, so both must be loaded by now.
    if (!loadShop(shopFile, loaded.shop, error) ||
        !checkShopAgainst(loaded.shop, loaded.weapons, static_cast<int>(loaded.levels.size()), shopFile, error))
        return false;
    if (!loadThumbnails(dir, loaded.thumbnails, error)) return false;
    std::vector<ZombieKind> zombies;
    const std::string zombiesFile = dir + "/zombies.json";
    if (!loadZombies(zombiesFile, zombies, error) || !checkLevelKinds(loaded.levels, zombies, zombiesFile, error))
        return false;
    // Reached only when nothing can fail any more, so a failed load leaves out untouched.
    setZombieKinds(std::move(zombies));
    out = std::move(loaded);
    return true;
}

}  // namespace content
