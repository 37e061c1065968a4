#pragma once
// Gives the scene's objects their looks for the window: the level's ground and tree line, the horses and
// the zombies. The game's own objects stay as they are built; this only adds MeshRenderers (and a
// "Scenery" object under each level root), so headless runs are untouched.
namespace engine {
class Scene;
class GameObject;
}  // namespace engine

namespace content::meshes {

// Dresses whatever is not dressed yet; cheap to call every frame.
void dressScene(engine::Scene& scene);
// One level root: its ground (from its Terrain, or a flat field) and the tree lines along both sides.
// False while the terrain has no heights yet.
bool dressLevel(engine::Scene& scene, engine::GameObject& levelRoot);

}  // namespace content::meshes
