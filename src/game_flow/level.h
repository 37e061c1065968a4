#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"

namespace engine {
class Terrain;
}
class Zombie_AI;

// The step data of one level template and the cursor over it.
class Level : public engine::Component {
public:
    bool isNight = false;
    std::vector<int> stepKills;                        // cumulative kill counts at which steps start
    std::vector<engine::Ref<engine::GameObject>> stepTargets;
    int currentStep = 0;
    engine::Ref<engine::Terrain> terrain;  // the level's ground, set when the level is built
    // The zombies placed under "Zombies", in their order, set when the level is built: the controller
    // counts them without walking a crowd's objects.
    std::vector<engine::Ref<Zombie_AI>> placedZombies;

    void started() override;

    int getCurrentStepKills() const;
    // The current step's target point, or nullptr when the level has no targets.
    engine::GameObject* getCurrentStepTarget() const;
    void nextStep();
    engine::Terrain* getTerrain() const;
};
