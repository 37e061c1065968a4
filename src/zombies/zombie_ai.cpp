#include "zombies/zombie_ai.h"

#include "engine/core/game_object.h"

void Zombie_AI::updateAttackPosition(engine::GameObject* target) { attackTarget_ = target; }

void Zombie_AI::activateZombieDelayed(float latency) { invoke(&Zombie_AI::activateZombie, latency, "activateZombie"); }

void Zombie_AI::activateZombie() { forceIdle = false; }

void Zombie_AI::takeHit(engine::GameObject* hitPart, engine::Vec3 hitPoint, int damage) {
    (void)hitPart;
    (void)hitPoint;
    (void)damage;
}
