/*
 * Turns level data into templates that build a whole level as one object tree. A template holds
 * its own copy of the data, and running it calls build, which makes the root and hangs everything
 * else below it. Order matters in there: the terrain comes first because the zombies and the
 * spawner are given it, and the placed zombies come before the triggers, which name them by index.
 * Level collects the terrain, the step targets and the placed zombies along the way.
 */
#include "content/level_template.h"

#include "content/meshes/scenery.h"
#include "content/zombie_templates.h"

#include <cstdio>
#include <memory>

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/terrain.h"
#include "engine/render/light.h"
#include "game_flow/cutscene.h"
#include "game_flow/level.h"
#include "world/level_ambience.h"
#include "zombies/zombie_ai.h"
#include "zombies/zombie_spawner.h"
#include "zombies/zombie_trigger.h"

namespace content {

namespace {

// The point is read as local to the parent. The groups that build creates are never moved by it,
// so a target or zombie point needs no correction for its group.
engine::GameObject& placeChild(engine::Scene& scene, engine::GameObject& parent, std::string name, const PointData& p) {
    engine::GameObject& o = scene.createObject(std::move(name), &parent);
    o.transform().setLocalPosition(p.position);
    o.transform().setLocalRotation(p.rotation());
    return o;
}

engine::GameObject& build(engine::Scene& scene, const LevelData& d, const std::string& name) {
    engine::GameObject& root = scene.createObject(name);
    Level& level = root.addComponent<Level>();
    level.isNight = d.isNight;
    level.stepKills = d.stepKills;
    if (d.cutsceneImage) root.addComponent<Cutscene>().image = *d.cutsceneImage;

    placeChild(scene, root, "SpawnPoint", d.spawnPoint);

    // The ground, with its flat band under the route from the spawn point.
    engine::GameObject& ground = scene.createObject("Terrain", &root);
    auto& terrain = ground.addComponent<engine::Terrain>();
    engine::Terrain::Settings ts;
    ts.seed = d.terrain.seed;
    ts.length = d.terrain.length;
    ts.width = d.terrain.width;
    ts.hillHeight = d.terrain.hillHeight;
    ts.routeX = d.spawnPoint.position.x;
    terrain.build(ts);
    ground.addComponent<engine::TerrainCollider>();
    level.terrain = terrain;

    // An empty list makes no "StepTargets" object at all. Otherwise the targets keep the order of
    // the data, in the tree and in level.stepTargets.
    if (!d.stepTargets.empty()) {
        engine::GameObject& targets = scene.createObject("StepTargets", &root);
        for (size_t i = 0; i < d.stepTargets.size(); ++i)
            level.stepTargets.emplace_back(placeChild(scene, targets, "StepTarget_" + std::to_string(i), d.stepTargets[i]));
    }

    // Entry i is zombie i of the data, which is how triggers find their zombies below. Without a
    // zombies container it stays empty, and then every trigger index fails the range check.
    std::vector<Zombie_AI*> placed;
    if (d.hasZombiesContainer) {
        engine::GameObject& group = scene.createObject("Zombies", &root);
        group.setActive(d.zombiesContainerActive);
        for (size_t i = 0; i < d.zombies.size(); ++i) {
            const ZombieData& z = d.zombies[i];
            engine::GameObject& obj = placeChild(scene, group, "Zombie_" + std::to_string(i), z.point);
            // Must come before the settings below: Zombie_AI is fetched from the object and
            // dereferenced at once, so buildZombie has to have added it.
            buildZombie(scene, obj, zombieKind(z.type));
            auto& ai = *obj.getComponent<Zombie_AI>();
            ai.terrain = terrain;
            ai.health = z.health;
            ai.attackPower = z.attackPower;
            ai.forceIdle = z.forceIdle;
            // Without a distance in the data, the value already in the component stays.
            if (z.triggerDistance) ai.triggerDistance = *z.triggerDistance;
            obj.setActive(z.active);
            placed.push_back(&ai);
            level.placedZombies.emplace_back(ai);
            // Its hooks now, while it is in the cache: a crowd of thousands is far bigger than the cache
            // by the end of the build.
            scene.completeBuiltSoFar();
        }
    }

    if (d.spawner) {
        engine::GameObject& obj = scene.createObject("ZombieSpawner", &root);
        auto& spawner = obj.addComponent<ZombieSpawner>();
        const SpawnerData& s = *d.spawner;
        spawner.ZombieTemplates = makeZombieTemplates(s.types);
        spawner.terrain = terrain;
        for (size_t i = 0; i < s.spawnPoints.size(); ++i)
            spawner.spawnPoints.emplace_back(placeChild(scene, obj, "SpawnPoint_" + std::to_string(i), s.spawnPoints[i]));
        // The cast picks out the base part, so the assignment copies just the settings and leaves
        // the templates, terrain and spawn points set above alone.
        static_cast<ZombieSpawnerSettings&>(spawner) = s.settings;
    }

    for (size_t i = 0; i < d.triggers.size(); ++i) {
        const TriggerData& t = d.triggers[i];
        // The number counts triggers of all tags together: a "ZombieTrigger" that comes second in
        // the list is named "ZombieTrigger_1", even if it is the first with that tag.
        engine::GameObject& obj = placeChild(scene, root, t.tag + "_" + std::to_string(i), t.point);
        obj.setTag(t.tag);
        auto& volume = obj.addComponent<engine::BoxCollider>();
        volume.setSize(t.size);
        volume.setTrigger(true);
        if (t.tag == "ZombieTrigger") {
            auto& trigger = obj.addComponent<ZombieTrigger>();
            trigger.triggerLatency = t.triggerLatency;
            // Indices outside the placed zombies are skipped: with three placed, 0 to 2 are
            // linked, while -1 and 3 are dropped.
            for (int index : t.zombies)
                if (index >= 0 && index < static_cast<int>(placed.size())) trigger.zombiesToTrigger.emplace_back(placed[index]);
        }
    }

    if (d.ambience) {
        engine::GameObject& obj = scene.createObject("Ambience", &root);
        auto& source = obj.addComponent<engine::AudioSource>();
        source.clip = *d.ambience;
        source.loop = true;
        obj.addComponent<LevelAmbience>();
    }
    if (d.hasFlashLight) scene.createObject("FlashLight", &root).addComponent<engine::SpotLight>();
    if (d.hasDirectionalLight) {
        engine::GameObject& sun = scene.createObject("Directional Light", &root);
        sun.transform().setEulerAngles(engine::Vec3(50.0f, -30.0f, 0.0f));
        sun.addComponent<engine::DirectionalLight>();
    }
    // Its looks: the ground over the terrain and the tree lines.
    meshes::addScenery(scene, root);
    return root;
}

}  // namespace

// The number is padded to two digits: 3 gives "Level_03", 12 gives "Level_12".
engine::Template makeLevelTemplate(const LevelData& data, int levelNumber) {
    char name[32];
    std::snprintf(name, sizeof name, "Level_%02d", levelNumber);
    // A copy on the heap, so the caller's data may go away before the template runs. Copies of the
    // closure share this one LevelData instead of duplicating it.
    auto shared = std::make_shared<const LevelData>(data);
    std::string rootName = name;
    return {rootName, [shared, rootName](engine::Scene& scene) -> engine::GameObject& { return build(scene, *shared, rootName); }};
}

// Keeps the order of the input and numbers from 1, so levels[0] becomes "Level_01".
std::vector<engine::Template> makeLevelTemplates(const std::vector<LevelData>& levels) {
    std::vector<engine::Template> out;
    for (size_t i = 0; i < levels.size(); ++i) out.push_back(makeLevelTemplate(levels[i], static_cast<int>(i) + 1));
    return out;
}

}  // namespace content
