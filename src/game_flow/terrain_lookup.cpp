/*
 * Looks up the level's terrain and returns it as a plain component handle, so the header needs no
 * terrain type.
 */
#include "game_flow/terrain_lookup.h"

#include "engine/physics/terrain.h"

engine::Ref<engine::Component> findLevelTerrain(engine::GameObject& levelRoot) {
    if (auto* t = levelRoot.getComponentInChildren<engine::Terrain>()) return engine::Ref<engine::Component>(t);
    return {};
}
