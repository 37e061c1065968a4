#pragma once
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {
class GameObject;
}
class WeaponController;

// The player: its body on the route, its walk, its step travel and its weapon set.
class FirstPersonController : public engine::Component {
public:
    WeaponController* weaponController = nullptr;
    int health = 100;
    bool bDead = false;
    bool bWalking = false;
    bool processingStep = false;
    int lootedMoney = 0;
    engine::Vec3 walkBoundary{0.0f};  // (min x, 0, max x) of the walk corridor

    // Puts the body at the spawn point, facing +Z and looking 20 degrees down.
    void setPlayerPosition(engine::GameObject* spawnPoint);
    void startWalking();
    void stopWalking();
    // Starts the travel to a step's target and releases the trigger.
    void startLevelStep(engine::GameObject* stepTarget);
    engine::GameObject* stepTarget() const { return stepTarget_.get(); }

    float xAngle = 0.0f;
    float yAngle = 0.0f;
    float startYAngle = 0.0f;

private:
    engine::Ref<engine::GameObject> spawnPoint_;
    engine::Ref<engine::GameObject> stepTarget_;
};
