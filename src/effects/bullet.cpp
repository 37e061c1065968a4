/*
 * Turns a bullet's first fast contact into damage on the zombie it struck and into hit and kill
 * counts. The contact arrives in collided, which drops slow and repeated ones, finds the zombie
 * from the struck part, and then schedules the bullet's removal whatever it hit.
 */
#include "effects/bullet.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/rigid_body.h"
#include "game_flow/level_stats.h"
#include "zombies/zombie_ai.h"

float Bullet::speedBeforeContact(const engine::Collision& c) {
    const engine::Vec3 other = c.rigidBody ? c.rigidBody->velocity() : engine::Vec3(0.0f);
    // relativeVelocity counts as other minus own, so own is other minus relative: a still wall and
    // a relative (0, 0, -80) give 80.
    return glm::length(other - c.relativeVelocity);
}

void Bullet::collided(const engine::Collision& collision) {
    // One bullet, one hit: what it touches while it waits for removal does nothing.
    if (spent_) return;
    // Returns before spent_ is set, so a later fast contact can still count.
    if (speedBeforeContact(collision) < kMinStrikeSpeed) return;
    spent_ = true;

    engine::GameObject* part = collision.collider ? &collision.collider->gameObject() : collision.gameObject;
    if (part) {
        Zombie_AI* zombie = part->getComponentInParent<Zombie_AI>(true);
        if (zombie && !zombie->isDead()) {
            const engine::Vec3 point =
                collision.contacts.empty() ? transform().position() : collision.contacts.front().point;
            zombie->takeHit(part, point, damage);
            if (LevelStats* stats = levelStats()) {
                // The zombie's own capsule is no body part.
                stats->hitsByPart[part == &zombie->gameObject() ? std::string("Body") : part->name()] += 1;
                // The zombie was alive before takeHit, so one that is dead here died by this
                // bullet.
                if (zombie->isDead()) stats->killsByBullets += 1;
            }
        }
    }
    scene().destroy(gameObject(), kRemovalAfterContact);
}
