#include "content/meshes/scenery.h"

#include "content/zombie_templates.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "content/meshes/meshes.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/physics/terrain.h"
#include "engine/render/mesh_renderer.h"
#include "zombies/zombie_ai.h"

namespace content::meshes {

using engine::GameObject;
using engine::MeshRenderer;
using engine::Vec3;
using engine::Vec4;

namespace {

constexpr float kFallbackWidth = 200.0f;
constexpr float kFallbackLength = 400.0f;
constexpr float kFallbackSpacing = 4.0f;

constexpr int kChunkCells = 20;

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

MeshRenderer& addRenderer(GameObject& obj, engine::MeshId mesh, const Vec4& tint = Vec4(1.0f), bool owns = false) {
    auto& r = obj.addComponent<MeshRenderer>();
    r.mesh = mesh;
    r.tint = tint;
    r.ownsMesh = owns;
    return r;
}

// The ground as chunks under `parent`, each its own mesh, so the renderer draws only those in view.
void addGround(engine::Scene& scene, GameObject& parent, const HeightGrid& grid, float routeX, float flatHalfWidth,
               const std::string& name) {
    int n = 0;
    for (const HeightGrid& c : chunks(grid, kChunkCells)) {
        GameObject& chunk = scene.createObject("GroundChunk_" + std::to_string(n), &parent);
        const std::string meshName = "ground:" + name + ":" + std::to_string(n++);
        addRenderer(chunk, engine::MeshRegistry::global().add(meshName, terrain(c, routeX, flatHalfWidth)), Vec4(1.0f),
                    true);
    }
}

// Rows of pines on both sides of the route, far enough out to leave the flat band open.
void plantTreeLines(engine::Scene& scene, GameObject& scenery, float routeX, float halfWidth, float length,
                    const engine::Terrain* terrain, uint64_t seed) {
    engine::Random rng(seed);
    const engine::MeshId tree = treeMesh();
    const Vec3 base = scenery.transform().position();
    int n = 0;
    for (float side : {-1.0f, 1.0f}) {
        for (int row = 0; row < 3; ++row) {
            for (float z = -12.0f; z < length; z += rng.range(5.5f, 8.5f)) {
                const float d = 16.0f + 9.0f * static_cast<float>(row) + rng.range(-2.0f, 2.0f);
                float x = routeX + side * d;
                x = std::clamp(x, -halfWidth + 2.0f, halfWidth - 2.0f);
                Vec3 world = base + Vec3(x, 0.0f, z);
                if (terrain) world.y = terrain->basePosition().y + terrain->sampleHeight(world);
                GameObject& t = scene.createObject("Tree_" + std::to_string(n++), &scenery);
                t.transform().setPosition(world - Vec3(0.0f, 0.2f, 0.0f));
                t.transform().setLocalEulerAngles({0.0f, rng.range(0.0f, 360.0f), 0.0f});
                t.transform().setLocalScale(Vec3(rng.range(0.75f, 1.35f)));
                const float k = rng.range(0.82f, 1.12f);
                addRenderer(t, tree, {k, k * rng.range(0.95f, 1.05f), k, 1.0f});
            }
        }
    }
}

void dressZombie(GameObject& obj) {
    // Several looks, and a little variety within each: a tint over skin and clothes.
    const size_t hash = std::hash<std::string>{}(obj.name());
    static const engine::Vec4 kLooks[] = {{1.0f, 1.0f, 1.0f, 1.0f},  {0.85f, 1.0f, 0.8f, 1.0f},
                                          {1.0f, 0.8f, 0.75f, 1.0f}, {0.8f, 0.85f, 1.05f, 1.0f},
                                          {1.05f, 1.0f, 0.8f, 1.0f}};
    const float shade = 0.85f + 0.3f * static_cast<float>(hash % 100) / 100.0f;
    const engine::Vec4 look = kLooks[(hash / 100) % (sizeof(kLooks) / sizeof(kLooks[0]))];
    const engine::Vec4 tint{look.x * shade, look.y * shade, look.z * shade, 1.0f};
    // Zombies built from body parts get a mesh per part, so a limb shot off (its object hidden) vanishes
    // and the animator's poses show.
    if (GameObject* parts = obj.find("Model/Parts")) {
        for (size_t i = 0; i < parts->childCount(); ++i) {
            GameObject& part = parts->childAt(i);
            if (part.getComponent<MeshRenderer>()) continue;
            if (engine::MeshId mesh = content::zombiePartMesh(part.name()); mesh != engine::kNoMesh)
                addRenderer(part, mesh, tint);
        }
        return;
    }
    if (obj.getComponent<MeshRenderer>()) return;
    const auto* ai = obj.getComponent<Zombie_AI>();
    const bool crawler = ai && ai->type == "crawler";
    addRenderer(obj, zombieMesh(crawler ? ZombiePose::Crawling : ZombiePose::Standing), tint);
}

}  // namespace

bool dressLevel(engine::Scene& scene, GameObject& levelRoot) {
    const engine::Terrain* field = levelRoot.getComponentInChildren<engine::Terrain>();
    if (field && (field->samplesX() < 2 || field->samplesZ() < 2)) return false;

    GameObject& scenery = scene.createObject("Scenery", &levelRoot);
    scenery.transform().setLocalPosition(Vec3(0.0f));
    float routeX = 0.0f, halfWidth = kFallbackWidth * 0.5f, length = kFallbackLength;
    uint64_t seed = std::hash<std::string>{}(levelRoot.name());
    if (field) {
        const engine::Terrain& t = *field;
        HeightGrid grid;
        grid.samplesX = t.samplesX();
        grid.samplesZ = t.samplesZ();
        grid.spacing = t.spacing();
        grid.originX = t.originX();
        grid.originZ = t.originZ();
        grid.height = [&t](int ix, int iz) { return t.heightSample(ix, iz); };
        const auto& s = t.settings();
        routeX = s.routeX;
        halfWidth = s.width * 0.5f;
        length = s.length;
        seed = static_cast<uint64_t>(s.seed);
        addGround(scene, t.gameObject(), grid, s.routeX, s.flatHalfWidth, levelRoot.name());
        // Trees are placed in the scenery's space; the terrain's route is in the terrain's.
        routeX += t.transform().position().x - scenery.transform().position().x;
    } else {
        // No height field: a flat field along the route from the spawn point.
        if (GameObject* spawn = levelRoot.child("SpawnPoint")) routeX = spawn->transform().localPosition().x;
        HeightGrid grid;
        grid.spacing = kFallbackSpacing;
        grid.samplesX = static_cast<int>(kFallbackWidth / kFallbackSpacing) + 1;
        grid.samplesZ = static_cast<int>((kFallbackLength + 20.0f) / kFallbackSpacing) + 1;
        grid.originX = routeX - kFallbackWidth * 0.5f;
        grid.originZ = -20.0f;
        grid.height = [](int, int) { return 0.0f; };
        addGround(scene, scenery, grid, routeX, 8.0f, levelRoot.name());
        halfWidth = kFallbackWidth * 0.5f + std::abs(routeX);
    }
    plantTreeLines(scene, scenery, routeX, halfWidth, length, field, seed);
    return true;
}

void dressScene(engine::Scene& scene) {
    for (const auto& root : scene.roots()) {
        if (!root->activeInHierarchy()) continue;
        const std::string& name = root->name();
        if (startsWith(name, "Level_") && !root->child("Scenery")) dressLevel(scene, *root);
    }
    // Zombies can be placed, spawned or re-activated at any time.
    for (const auto& root : scene.roots()) {
        root->visit(false, [](const GameObject& o) {
            if (o.tag() == "Zombie") dressZombie(const_cast<GameObject&>(o));
            return true;
        });
    }
}

}  // namespace content::meshes
