/*
 * Declares a component that works in two layers: the generate methods decide whether something is
 * due and where ahead it goes, and the add methods create one object there. started() looks up the
 * player and spawn point and lays the opening batch, and physicsTick() carries on from there. The
 * template lists and the terrain are read but not filled here.
 */
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/template.h"

namespace engine {
class GameObject;
class Terrain;
}  // namespace engine

// Keeps the ride populated: trees, grass, rails and roadside objects placed ahead of the player along the
// route, each gone a minute later.
class ForestGenerator : public engine::Component {
public:
    // Inside is a band around the spawn point's x, shifted by xPadding; outside is a strip on
    // either side of it.
    static constexpr int PLACE_INSIDE = 0;
    static constexpr int PLACE_OUTSIDE = 1;

    std::vector<engine::Template> treeTemplates;
    std::vector<engine::Template> grassTemplates;
    std::vector<engine::Template> railRoadTemplates;
    std::vector<engine::Template> objectTemplates;
    engine::Ref<engine::Terrain> terrain;
    // Absolute game times, not remaining seconds.
    double nextTreeTime = 0.0;
    double nextGrassTime = 0.0;
    double nextRailRoadTime = 0.0;
    double nextObjectTime = 0.0;
    engine::Ref<engine::GameObject> player;
    // Gives the x that sideways offsets are measured from; 0 is used without it.
    engine::Ref<engine::GameObject> spawnPoint;

    // Seconds from creation to destruction.
    static constexpr float kLifetime = 60.0f;

    void started() override;
    void physicsTick(float h) override;

    // addTime false places without moving the timer, so several calls in a row can pass.
    void generateTrees(int amount, float minDistance, bool addTime);
    void generateGrass(int amount, float minDistance, bool addTime);
    // frequency is a chance from 0 to 1, rolled on each call.
    void generateObject(const std::vector<engine::Template>& templates, int amount, float minDistance, float frequency,
                        int placement, float xPadding, float yPadding, engine::Vec2 minMaxScale, bool addTime,
                        bool randomRotation);
    void addTree(engine::Vec3 targetPos);
    void addGrass(engine::Vec3 targetPos);
    void addObject(const engine::Template& tmpl, engine::Vec3 targetPos, int placement, float xPadding, float yPadding,
                   engine::Vec2 minMaxScale, bool randomRotation);

private:
    engine::Vec3 aheadPoint(float distance) const;
    float groundAt(float x, float z) const;
    const engine::Template* pick(const std::vector<engine::Template>& templates);
    float uniform(float a, float b);
};
