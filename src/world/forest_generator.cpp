/*
 * Scatters scenery ahead of the player, first as a batch along the opening stretch and then a
 * little at a time at the far end while the game runs. The generate methods decide whether a
 * placement is due, using game-time timers and, for rails and roadside objects, a random roll.
 * They turn a distance into a target point and call the matching add method, which chooses the
 * sideways offset, finds the ground height and creates the object. Each created object is
 * scheduled for destruction when it is made, so no list of them is kept.
 */
#include "world/forest_generator.h"

#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/terrain.h"
#include "game_flow/game_controller.h"
#include "game_flow/level.h"
#include "player/first_person_controller.h"

void ForestGenerator::started() {
    // Timers at zero are already due, and the calls below pass addTime as false, so they stay due
    // through both loops. That gives 9 distances with 2 trees each, 18 in all, and 8 distances
    // with 2 tufts each, 16 in all, provided both template lists are filled.
    nextTreeTime = nextGrassTime = nextObjectTime = 0.0;
    player.reset();
    if (GameController* gc = GameController::ins)
        if (gc->player) player = &gc->player->gameObject();
    spawnPoint = scene().findObject("SpawnPoint");

    for (float d : {10.0f, 20.0f, 30.0f, 50.0f, 70.0f, 90.0f, 110.0f, 130.0f, 150.0f}) generateTrees(2, d, false);
    for (float d : {5.0f, 20.0f, 40.0f, 60.0f, 80.0f, 100.0f, 120.0f, 140.0f}) generateGrass(2, d, false);
    generateObject(railRoadTemplates, 1, 15.0f, 0.3f, PLACE_INSIDE, -15.0f, 0.4f, {1.0f, 1.0f}, false, false);
    generateObject(objectTemplates, 1, 160.0f, 0.2f, PLACE_OUTSIDE, 0.0f, 0.0f, {1.0f, 1.0f}, false, true);

    // The real timers are set after the opening batch; set earlier, they would block it.
    const double t = app().time().time;
    nextTreeTime = t + uniform(2.0f, 5.0f);
    nextGrassTime = t + uniform(0.5f, 1.0f);
    nextRailRoadTime = t + uniform(10.0f, 30.0f);
    nextObjectTime = t + uniform(10.0f, 30.0f);
}

void ForestGenerator::physicsTick(float) {
    GameController* gc = GameController::ins;
    if (!gc || gc->gameState != GameController::RUNNING) return;
    // 160 lies just beyond the farthest opening tree distance of 150, so new scenery continues the
    // row instead of appearing inside it.
    generateTrees(2, 160.0f, true);
    generateGrass(2, 160.0f, true);
    generateObject(railRoadTemplates, 1, 160.0f, 0.3f, PLACE_INSIDE, -15.0f, 0.4f, {1.0f, 1.0f}, true, false);
    generateObject(objectTemplates, 1, 160.0f, 0.2f, PLACE_OUTSIDE, 0.0f, 0.0f, {1.0f, 1.0f}, true, true);
}

float ForestGenerator::uniform(float a, float b) { return app().random().range(a, b); }

const engine::Template* ForestGenerator::pick(const std::vector<engine::Template>& templates) {
    if (templates.empty()) return nullptr;
    // The upper end is size - 1, so a list of three gives indices 0 to 2. The empty list is
    // handled above because its upper end would be -1.
    return &templates[app().random().range(0, static_cast<int>(templates.size()) - 1)];
}

// Without a player the point lies on the world z axis, so the opening batch can still be placed.
engine::Vec3 ForestGenerator::aheadPoint(float distance) const {
    engine::GameObject* p = player.get();
    if (!p) return engine::Vec3(0.0f, 0.0f, distance);
    return p->transform().position() + p->transform().forward() * distance;
}

// The sampled height is relative to the terrain's base, so the base height is added to get a world
// y. Without a terrain the ground counts as 0.
float ForestGenerator::groundAt(float x, float z) const {
    engine::Terrain* t = terrain.get();
    if (!t) return 0.0f;
    return t->sampleHeight(engine::Vec3(x, 0.0f, z)) + t->basePosition().y;
}

void ForestGenerator::generateTrees(int amount, float minDistance, bool addTime) {
    const double now = app().time().time;
    if (nextTreeTime > now) return;
    // The timer moves on before anything is placed, so an empty template list also uses up its
    // turn.
    if (addTime) nextTreeTime = now + uniform(3.0f, 6.0f);
    // All trees of one call share this target and so the same z; they differ in their random x,
    // model and scale.
    const engine::Vec3 target = aheadPoint(minDistance);
    for (int i = 0; i < amount; ++i) addTree(target);
}

void ForestGenerator::generateGrass(int amount, float minDistance, bool addTime) {
    const double now = app().time().time;
    if (nextGrassTime > now) return;
    if (addTime) nextGrassTime = now + uniform(2.0f, 3.0f);
    const engine::Vec3 target = aheadPoint(minDistance);
    for (int i = 0; i < amount; ++i) addGrass(target);
}

// Needs both a lucky roll and a timer that is due. With frequency 0.3 about 30 percent of calls
// pass the roll, so once the timer is due a placement follows after a few physics steps, not at an
// exact moment.
void ForestGenerator::generateObject(const std::vector<engine::Template>& templates, int amount, float minDistance,
                                     float frequency, int placement, float xPadding, float yPadding,
                                     engine::Vec2 minMaxScale, bool addTime, bool randomRotation) {
    // The roll is spent on every call, whether or not the timer allows a placement.
    if (app().random().value() > frequency) return;
    const double now = app().time().time;
    if (nextObjectTime > now) return;
    if (addTime) nextObjectTime = now + uniform(10.0f, 30.0f);
    const engine::Template* tmpl = pick(templates);
    if (!tmpl) return;
    const engine::Vec3 target = aheadPoint(minDistance);
    for (int i = 0; i < amount; ++i) addObject(*tmpl, target, placement, xPadding, yPadding, minMaxScale, randomRotation);
}

// Takes just z from the target. The sideways position is measured from the spawn point, not from
// the player, so trees stay 17 to 20 units to either side of that line even when the player moves
// across it.
void ForestGenerator::addTree(engine::Vec3 targetPos) {
    const float r = app().random().value() > 0.5f ? uniform(-20.0f, -17.0f) : uniform(17.0f, 20.0f);
    engine::GameObject* spawn = spawnPoint.get();
    const float x = (spawn ? spawn->transform().position().x : 0.0f) + r;
    const engine::Vec3 at(x, groundAt(x, targetPos.z), targetPos.z);
    const engine::Template* tmpl = pick(treeTemplates);
    if (!tmpl) return;
    engine::GameObject& tree = scene().instantiate(*tmpl, at, engine::kIdentityQuat);
    const float s = uniform(2.0f, 3.0f);
    tree.transform().setLocalScale(engine::Vec3(s));
    scene().destroy(tree, kLifetime);
}

void ForestGenerator::addGrass(engine::Vec3 targetPos) {
    const float r = uniform(-10.0f, 10.0f);
    engine::GameObject* spawn = spawnPoint.get();
    const float x = (spawn ? spawn->transform().position().x : 0.0f) + r;
    // Sunk one unit below the sampled ground height.
    const engine::Vec3 at(x, groundAt(x, targetPos.z) - 1.0f, targetPos.z);
    const engine::Template* tmpl = pick(grassTemplates);
    if (!tmpl) return;
    engine::GameObject& grass = scene().instantiate(*tmpl, at, engine::kIdentityQuat);
    const float s = uniform(0.2f, 0.4f);
    // One random size drives all three axes, so tufts keep the same proportions: s = 0.4 gives 1.0
    // wide, 0.4 high and 0.6 deep.
    grass.transform().setLocalScale(engine::Vec3(2.5f * s, s, 1.5f * s));
    scene().destroy(grass, kLifetime);
}

void ForestGenerator::addObject(const engine::Template& tmpl, engine::Vec3 targetPos, int placement, float xPadding,
                                float yPadding, engine::Vec2 minMaxScale, bool randomRotation) {
    // This inside offset is replaced for PLACE_OUTSIDE, which lands 10 to 12 units to either side
    // and ignores xPadding. Inside, the padding shifts the range: the rails' -15 turns -5..5 into
    // -20..-10.
    float r = uniform(-5.0f, 5.0f);
    if (placement == PLACE_OUTSIDE)
        r = app().random().value() > 0.5f ? uniform(-12.0f, -10.0f) : uniform(10.0f, 12.0f);
    else
        r += xPadding;
    engine::GameObject* spawn = spawnPoint.get();
    const float x = (spawn ? spawn->transform().position().x : 0.0f) + r;
    const engine::Vec3 at(x, groundAt(x, targetPos.z) + yPadding, targetPos.z);
    const float f = uniform(minMaxScale.x, minMaxScale.y);

    engine::GameObject& obj = scene().instantiate(tmpl);
    // Rails and roadside objects belong to the level, so they go with it.
    engine::GameObject* levelRoot = nullptr;
    if (GameController::ins)
        if (Level* level = GameController::ins->getLevel()) levelRoot = &level->gameObject();
    // Parenting comes before the position and scale are written, because both are set as local
    // values. The point was worked out in world space, so the two agree only while the level root
    // sits unrotated and unscaled at the origin.
    if (levelRoot) obj.setParent(levelRoot, false);
    obj.transform().setLocalPosition(at);
    // Multiplies the template's own scale instead of replacing it as addTree() does, so a range of
    // {1, 1} leaves the object at its authored size.
    obj.transform().setLocalScale(obj.transform().localScale() * f);
    if (randomRotation) obj.transform().setEulerAngles({0.0f, uniform(0.0f, 360.0f), 0.0f});
    scene().destroy(obj, kLifetime);
}
