/*
 * Gives a level its visible ground and its rows of pines as objects with mesh renderers, and
 * derives a zombie's tint from its name. addScenery takes heights from the level's terrain, or
 * makes up a flat field, and describes them as a HeightGrid. addGround cuts that grid into chunks
 * with three grades of detail, then plantTreeLines sets pines along the same route. The route's x
 * starts out in the ground's local space, so it has to be shifted into the scenery's space between
 * those two steps.
 */
#include "content/meshes/scenery.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>
#include <string>

#include "content/meshes/meshes.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/physics/terrain.h"
#include "engine/render/mesh_renderer.h"

namespace content::meshes {

using engine::GameObject;
using engine::MeshRenderer;
using engine::Vec3;
using engine::Vec4;

namespace {

constexpr float kFallbackWidth = 200.0f;
constexpr float kFallbackLength = 400.0f;
constexpr float kFallbackSpacing = 4.0f;

// Divisible by both merge sizes used below, 2 and 4, so a full chunk reduces evenly to 10 x 10 and
// 5 x 5 merged cells.
constexpr int kChunkCells = 20;
constexpr float kFarGroundBeyond = 70.0f;  // metres from the camera to the nearest point of a chunk
constexpr float kFarthestGroundBeyond = 120.0f;
constexpr float kFarGroundSkirt = 1.0f;

// `owns` is true for a ground chunk's mesh, which one renderer uses, and stays false for the pine
// mesh that all trees share.
MeshRenderer& addRenderer(GameObject& obj, engine::MeshId mesh, const Vec4& tint = Vec4(1.0f), bool owns = false) {
    auto& r = obj.addComponent<MeshRenderer>();
    r.mesh = mesh;
    r.tint = tint;
    r.ownsMesh = owns;
    return r;
}

// The ground as chunks under `parent`, each its own mesh, so the renderer draws only those in view; a chunk
// far enough away is drawn with a quarter of its faces (its cells a few pixels across by then), and farther
// out, deep in the fog, with a sixteenth.
void addGround(engine::Scene& scene, GameObject& parent, const HeightGrid& grid, float routeX, float flatHalfWidth,
               const std::string& name) {
    engine::MeshRegistry& meshes = scene.app().meshes();
    int n = 0;
    for (const HeightGrid& c : chunks(grid, kChunkCells)) {
        GameObject& chunk = scene.createObject("GroundChunk_" + std::to_string(n), &parent);
        // The level's name and the chunk number keep mesh names apart; n rises only here, so
        // object and mesh carry the same number.
        const std::string meshName = "ground:" + name + ":" + std::to_string(n++);
        // The builders capture the chunk's grid by value because they can run after this loop and
        // its grids are gone.
        const engine::MeshId near = meshes.add(meshName, [c, routeX, flatHalfWidth] { return terrain(c, routeX, flatHalfWidth); });
        const engine::MeshId far = meshes.add(meshName + ":far", [c, routeX, flatHalfWidth] {
            return farTerrain(c, routeX, flatHalfWidth, kFarGroundSkirt);
        });
        meshes.setFarDetail(near, far, kFarGroundBeyond);
        const engine::MeshId farthest = meshes.add(meshName + ":farthest", [c, routeX, flatHalfWidth] {
            return farTerrain(c, routeX, flatHalfWidth, kFarGroundSkirt, 4);
        });
        // Details form a chain, near to far to farthest, so this link hangs on `far`. The renderer
        // below is given only the near mesh.
        meshes.setFarDetail(far, farthest, kFarthestGroundBeyond);
        addRenderer(chunk, near, Vec4(1.0f), true);
    }
}

// Rows of pines on both sides of the route, far enough out to leave the flat band open.
void plantTreeLines(engine::Scene& scene, GameObject& scenery, float routeX, float halfWidth, float length,
                    const engine::Terrain* terrain, uint64_t seed) {
    // One generator serves all trees, so adding, removing or reordering a draw changes every tree
    // after it.
    engine::Random rng(seed);
    const engine::MeshId tree = treeMesh(scene.app().meshes());
    const Vec3 base = scenery.transform().position();
    int n = 0;
    for (float side : {-1.0f, 1.0f}) {
        for (int row = 0; row < 3; ++row) {
            // Starts 12 m behind the route's origin. With steps averaging 7 m, a 400 m route gets
            // about 59 trees per row, some 350 over the six rows.
            for (float z = -12.0f; z < length; z += rng.range(5.5f, 8.5f)) {
                // The rows stand 16, 25 and 34 m from the route, each tree shifted by up to 2 m,
                // so distances run from 14 to 36 m.
                const float d = 16.0f + 9.0f * static_cast<float>(row) + rng.range(-2.0f, 2.0f);
                float x = routeX + side * d;
                // Keeps trees 2 m inside the field's edge: with a halfWidth of 30, a tree at x =
                // 34 moves to 28. std::clamp needs its bounds in order, so halfWidth must be at
                // least 2.
                x = std::clamp(x, -halfWidth + 2.0f, halfWidth - 2.0f);
                Vec3 world = base + Vec3(x, 0.0f, z);
                // Without a terrain the tree stays at the scenery's own height, where the flat
                // ground lies.
                if (terrain) world.y = terrain->basePosition().y + terrain->sampleHeight(world);
                GameObject& t = scene.createObject("Tree_" + std::to_string(n++), &scenery);
                // Sunk by 0.2 so that the foot of the trunk doesn't show a gap on sloping ground.
                t.transform().setPosition(world - Vec3(0.0f, 0.2f, 0.0f));
                t.transform().setLocalEulerAngles({0.0f, rng.range(0.0f, 360.0f), 0.0f});
                t.transform().setLocalScale(Vec3(rng.range(0.75f, 1.35f)));
                // k sets the tree's brightness; green gets a further 5% either way, so the hue
                // varies a little too.
                const float k = rng.range(0.82f, 1.12f);
                addRenderer(t, tree, {k, k * rng.range(0.95f, 1.05f), k, 1.0f});
            }
        }
    }
}

}  // namespace

bool addScenery(engine::Scene& scene, GameObject& levelRoot) {
    const engine::Terrain* field = levelRoot.getComponentInChildren<engine::Terrain>();
    // Tested before anything is created, so a refusal leaves the level as it was. Having no
    // terrain at all is not a refusal: it leads to the flat field.
    if (field && (field->samplesX() < 2 || field->samplesZ() < 2)) return false;

    GameObject& scenery = scene.createObject("Scenery", &levelRoot);
    scenery.transform().setLocalPosition(Vec3(0.0f));
    float routeX = 0.0f, halfWidth = kFallbackWidth * 0.5f, length = kFallbackLength;
    // Used only without a terrain, whose own seed replaces it below.
    uint64_t seed = std::hash<std::string>{}(levelRoot.name());
    if (field) {
        const engine::Terrain& t = *field;
        HeightGrid grid;
        grid.samplesX = t.samplesX();
        grid.samplesZ = t.samplesZ();
        grid.spacing = t.spacing();
        grid.originX = t.originX();
        grid.originZ = t.originZ();
        // The ground is built when first drawn: it keeps its own copy of the heights.
        auto heights = std::make_shared<std::vector<float>>();
        heights->reserve(static_cast<size_t>(grid.samplesX) * grid.samplesZ);
        // Rows of x within z, the order that the index iz * nx + ix in the lookup relies on.
        for (int iz = 0; iz < grid.samplesZ; ++iz)
            for (int ix = 0; ix < grid.samplesX; ++ix) heights->push_back(t.heightSample(ix, iz));
        // Every copy of this function, one per chunk and builder, shares the one vector through
        // the shared_ptr. Indices are clamped, so a request past the edge, such as ix = -1, gets
        // the edge sample.
        grid.height = [heights, nx = grid.samplesX, nz = grid.samplesZ](int ix, int iz) {
            return (*heights)[static_cast<size_t>(std::clamp(iz, 0, nz - 1)) * nx + std::clamp(ix, 0, nx - 1)];
        };
        const auto& s = t.settings();
        routeX = s.routeX;
        halfWidth = s.width * 0.5f;
        length = s.length;
        seed = static_cast<uint64_t>(s.seed);
        // Parented to the terrain's object, since the grid's origin is in that object's local
        // space.
        addGround(scene, t.gameObject(), grid, s.routeX, s.flatHalfWidth, levelRoot.name());
        // Trees are placed in the scenery's space; the terrain's route is in the terrain's.
        routeX += t.transform().position().x - scenery.transform().position().x;
    } else {
        // No height field: a flat field along the route from the spawn point.
        if (GameObject* spawn = levelRoot.child("SpawnPoint")) routeX = spawn->transform().localPosition().x;
        HeightGrid grid;
        grid.spacing = kFallbackSpacing;
        // One more sample than cells: 200 / 4 + 1 = 51 across and 420 / 4 + 1 = 106 along,
        // reaching from z = -20 to 400.
        grid.samplesX = static_cast<int>(kFallbackWidth / kFallbackSpacing) + 1;
        grid.samplesZ = static_cast<int>((kFallbackLength + 20.0f) / kFallbackSpacing) + 1;
        grid.originX = routeX - kFallbackWidth * 0.5f;
        grid.originZ = -20.0f;
        grid.height = [](int, int) { return 0.0f; };
        addGround(scene, scenery, grid, routeX, 8.0f, levelRoot.name());
        // The ground is centred on the route but the tree clamp on x = 0, so the limit grows by
        // the route's offset. With routeX = 30 it becomes 130, and the outer row at up to x = 66
        // keeps its place.
        halfWidth = kFallbackWidth * 0.5f + std::abs(routeX);
    }
    plantTreeLines(scene, scenery, routeX, halfWidth, length, field, seed);
    return true;
}

engine::Vec4 zombieTint(const std::string& zombieName) {
    const size_t hash = std::hash<std::string>{}(zombieName);
    static const engine::Vec4 kLooks[] = {{1.0f, 1.0f, 1.0f, 1.0f},  {0.85f, 1.0f, 0.8f, 1.0f},
                                          {1.0f, 0.8f, 0.75f, 1.0f}, {0.8f, 0.85f, 1.05f, 1.0f},
                                          {1.05f, 1.0f, 0.8f, 1.0f}};
    // The last two digits of the hash give a shade from 0.85 to just under 1.15.
    const float shade = 0.85f + 0.3f * static_cast<float>(hash % 100) / 100.0f;
    // Dividing by 100 drops the digits the shade used, so look and shade vary separately. A hash
    // of 1234 gives shade 0.952 and 12 % 5 = 2, the third look: about (0.95, 0.76, 0.71).
    const engine::Vec4 look = kLooks[(hash / 100) % (sizeof(kLooks) / sizeof(kLooks[0]))];
    return {look.x * shade, look.y * shade, look.z * shade, 1.0f};
}

}  // namespace content::meshes
