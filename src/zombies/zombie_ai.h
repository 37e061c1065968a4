#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {
class GameObject;
}

// A zombie's behaviour. This holds what the level and the game controller rely on; pursuit, animation and
// melee are built on top of it.
class Zombie_AI : public engine::Component {
public:
    std::string type = "walker";
    int health = 100;
    int attackPower = 1;
    bool forceIdle = false;
    bool bDead = false;

    bool isDead() const { return bDead; }
    // The point the zombie walks to: the player after each step turn.
    void updateAttackPosition(engine::GameObject* target);
    engine::GameObject* attackTarget() const { return attackTarget_.get(); }
    // Wakes a dormant zombie after `latency` seconds.
    void activateZombieDelayed(float latency);
    void activateZombie();
    // A projectile struck `hitPart`, one of this zombie's body parts, at `hitPoint` with `damage`.
    // Virtual so that tests can stand in for the zombie.
    virtual void takeHit(engine::GameObject* hitPart, engine::Vec3 hitPoint, int damage);

private:
    engine::Ref<engine::GameObject> attackTarget_;
};
