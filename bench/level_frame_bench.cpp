// A frame of a running level at its full scenery load: the forest at its steady count, a crowd of pursuing
// zombies (20 to 2,000) closing in on the rider and 10 projectiles in flight. Everything but the GPU: the
// game frame (physics, ticks) plus the draw list. Each size runs the same 600 frames (10 s of play) from the
// same start, in which the crowd walks in and gathers round the rider, so the sizes compare.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <filesystem>
#include <string>
#include <unistd.h>

#include "content/game_content.h"
#include "content/level_data.h"
#include "content/weapon_data.h"
#include "content/weapon_templates.h"
#include "effects/bullet.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/draw_list.h"
#include "game_flow/game_controller.h"
#include "player/first_person_controller.h"
#include "weapons/weapon_controller.h"
#include "scenes/scenes.h"
#include "world/forest_generator.h"
#include "zombies/zombie_ai.h"

namespace {

constexpr int kFramesPerRun = 600;

// The game's shots do damage, and a crowd that is shot down is no longer N pursuing zombies: here a shot keeps
// the game's projectile and lifetime but strikes nobody. It goes when the game's `Bullet` would make it go.
class HarmlessShot : public engine::Component {
public:
    void collided(const engine::Collision& collision) override {
        if (spent_ || Bullet::speedBeforeContact(collision) < Bullet::kMinStrikeSpeed) return;
        spent_ = true;
        scene().destroy(gameObject(), Bullet::kRemovalAfterContact);
    }

private:
    bool spent_ = false;
};

std::string crowdLevel(int zombies) {
    return R"({"spawnPoint": {"position": [0, 0, 0]}, "ambience": "forest_day", "zombies": )" +
           bench_support::crowdList(zombies) + "}";
}

void BM_RunningLevelFrameAtFullScenery(benchmark::State& state) {
    bench_support::BenchDir dir("level");
    content::GameContent gameContent;
    content::LevelData level;
    std::string error;
    const int zombies = static_cast<int>(state.range(0));
    if (!content::parseLevelText(crowdLevel(zombies), "bench_level.json", level, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    gameContent.levels.push_back(level);
    // The shots are the projectile of the rider's first gun, as the game builds it.
    std::vector<content::WeaponData> guns;
    if (!content::loadWeapons(std::string(UT_CONTENT_DIR) + "/weapons.json", guns, error) || guns.empty()) {
        state.SkipWithError(error.empty() ? "no guns in the content" : error.c_str());
        return;
    }
    const engine::Template shot = content::makeBulletTemplate(guns.front().bullet);
    engine::log::setConsole(false);
    {
        engine::App app(engine::AppConfig{dir.prefs(), 1});
        scenes::registerScenes(app, gameContent);
        app.scenes().loadNow("Game");
        for (int i = 0; i < 90; ++i) app.frame(1.0f / 60.0f);
        engine::Scene& scene = *app.activeScene();
        auto* forest = scene.findComponent<ForestGenerator>();
        FirstPersonController* player = GameController::ins->player.get();
        // Keep the load steady: the rider holds still and cannot die, the gun stays holstered, so the whole
        // crowd keeps coming and swinging instead of dying off and ending the level.
        player->stopWalking();
        player->health = 1000000000;
        if (player->weaponController) player->weaponController->gameObject().setActive(false);
        // Top the forest up to its steady state: about 60 trees and 80 grass clumps.
        const engine::Vec3 p = player->transform().position();
        int trees = 0, grass = 0;
        for (auto& r : scene.roots()) {
            if (r->name() == "TallPine" || r->name() == "RoundTree" || r->name() == "DeadTree") ++trees;
            if (r->name() == "GrassClump") ++grass;
        }
        for (int i = trees; i < 60; ++i) forest->addTree(p + engine::Vec3(0, 0, 5.0f + 2.5f * i));
        for (int i = grass; i < 80; ++i) forest->addGrass(p + engine::Vec3(0, 0, 2.0f * i));
        forest->nextObjectTime = 0;
        for (int i = 0; i < 3; ++i)
            forest->addObject(forest->railRoadTemplates[0], p + engine::Vec3(0, 0, 30.0f * i), ForestGenerator::PLACE_INSIDE,
                              -15.0f, 0.4f, {1, 1}, false);
        for (size_t i = 0; i < forest->objectTemplates.size(); ++i)
            forest->addObject(forest->objectTemplates[i], p + engine::Vec3(0, 0, 20.0f * i), ForestGenerator::PLACE_OUTSIDE,
                              0.0f, 0.0f, {1, 1}, true);

        engine::DrawList list;
        int frame = 0;
        for (auto _ : state) {
            // Ten shots every half second: each goes soon after its first contact, or unhit after the gun's
            // lifetime, as in play.
            if (frame++ % 30 == 0) {
                for (int i = 0; i < 10; ++i) {
                    const engine::Vec3 from = player->transform().position() + engine::Vec3(0.3f * i, 2.0f, 1.0f);
                    engine::GameObject& b = scene.instantiate(shot, from, engine::kIdentityQuat);
                    if (auto* bullet = b.getComponent<Bullet>()) bullet->setEnabled(false);  // no damage
                    b.addComponent<HarmlessShot>();
                    if (auto* rb = b.getComponent<engine::RigidBody>()) rb->setVelocity({0.0f, 0.0f, 120.0f});
                    scene.destroy(b, Bullet::kLifetime);
                }
            }
            app.frame(1.0f / 60.0f);
            engine::buildDrawList(scene, {1280.0f, 720.0f}, list);
            benchmark::DoNotOptimize(list.uiVertices.data());
        }
        state.counters["sceneObjects"] = static_cast<double>(scene.objectCount());
        state.counters["drawCalls"] = list.drawCalls();
        state.counters["instancesDrawn"] = static_cast<double>(list.instanceCount());
        state.counters["instancesCulled"] = static_cast<double>(list.culled);
        state.counters["gameState"] = GameController::ins ? GameController::ins->gameState : -1;
        state.counters["liveZombies"] = GameController::ins ? GameController::ins->getZombieCount() : -1;
        int inReach = 0;
        for (auto* z : scene.findComponents<Zombie_AI>())
            if (!z->isDead() && z->getPlayerDistance() <= z->attackDistance) ++inReach;
        state.counters["zombiesInReach"] = inReach;
    }
    engine::log::setConsole(true);
}
BENCHMARK(BM_RunningLevelFrameAtFullScenery)
    ->ArgName("zombies")
    ->Arg(20)
    ->Arg(50)
    ->Arg(200)
    ->Arg(500)
    ->Arg(2000)
    ->Iterations(kFramesPerRun)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
