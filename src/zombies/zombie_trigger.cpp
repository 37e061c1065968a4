/*
 * Wakes the listed zombies that are still alive and active, once per enabling, after the set
 * latency, then destroys the trigger's object.
 */
#include "zombies/zombie_trigger.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "zombies/zombie_ai.h"

void ZombieTrigger::triggerZombies() {
    if (activated_) return;
    activated_ = true;
    for (auto& z : zombiesToTrigger)
        if (Zombie_AI* ai = z.get(); ai && !ai->isDead() && ai->gameObject().activeInHierarchy())
            ai->activateZombieDelayed(triggerLatency);
    scene().destroy(gameObject());
}
