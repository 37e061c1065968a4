#include "game_flow/terrain_lookup.h"

engine::Ref<engine::Component> findLevelTerrain(engine::GameObject& levelRoot) {
    (void)levelRoot;
    return {};
}
