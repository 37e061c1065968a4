#include "content/game_content.h"

#include "content/zombie_templates.h"

namespace content {

bool loadGameContent(const std::string& dir, GameContent& out, std::string& error) {
    GameContent loaded;
    if (!loadLevels(dir + "/levels", loaded.levels, error)) return false;
    if (!loadWeapons(dir + "/weapons.json", loaded.weapons, error)) return false;
    const std::string shopFile = dir + "/shop.json";
    if (!loadShop(shopFile, loaded.shop, error) ||
        !checkShopAgainst(loaded.shop, loaded.weapons, static_cast<int>(loaded.levels.size()), shopFile, error))
        return false;
    if (!loadThumbnails(dir, loaded.thumbnails, error)) return false;
    std::vector<ZombieKind> zombies;
    if (!loadZombies(dir + "/zombies.json", zombies, error)) return false;
    setZombieKinds(std::move(zombies));
    out = std::move(loaded);
    return true;
}

}  // namespace content
