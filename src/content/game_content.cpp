#include "content/game_content.h"

namespace content {

bool loadGameContent(const std::string& dir, GameContent& out, std::string& error) {
    GameContent loaded;
    if (!loadLevels(dir + "/levels", loaded.levels, error)) return false;
    if (!loadWeapons(dir + "/weapons.json", loaded.weapons, error)) return false;
    out = std::move(loaded);
    return true;
}

}  // namespace content
