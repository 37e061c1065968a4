#pragma once
// The looks the level and zombie templates give their objects: the level's ground and tree lines, and the
// zombies' tint. Built with the objects, so a headless scene holds the same renderers as a windowed one.
#include <string>

#include "engine/core/math.h"

namespace engine {
class Scene;
class GameObject;
}  // namespace engine

namespace content::meshes {

// A level root's "Scenery": its ground (from its Terrain, or a flat field) and the tree lines along both
// sides. False, adding nothing, when the terrain has too few samples to make ground of.
bool addScenery(engine::Scene& scene, engine::GameObject& levelRoot);
// One of several looks, with a little variety within each, for the zombie of this name: a tint over skin
// and clothes.
engine::Vec4 zombieTint(const std::string& zombieName);

}  // namespace content::meshes
