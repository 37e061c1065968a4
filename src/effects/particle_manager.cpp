/*
 * Spawns particle bursts and thrown drops, and redraws the enabled bursts into the scene's
 * particle buffer each frame. Other code can reach the manager through ins, which created sets.
 * Flash, gore and blood calls pick a random template and hand it to createParticle, while drops go
 * through throwDrop; both schedule the object's removal as they make it. The templates have to be
 * assigned before these calls can produce anything.
 */
#include "effects/particle_manager.h"

#include <algorithm>

#include "effects/drop_flight.h"
#include "effects/particle_effect.h"
#include "effects/pickup_health.h"
#include "effects/pickup_money.h"
#include "engine/audio/audio_source.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/members.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/prefs.h"
#include "engine/render/particles.h"
#include "game_flow/game_controller.h"
#include "game_flow/level_stats.h"
#include "player/first_person_controller.h"

void ParticleManager::created() {
    ins = this;
    if (confettiParticle) confettiParticle->setActive(false);
}

// Starting from the current time lets the first magazine be thrown at once.
void ParticleManager::started() { nextMagazineThrowTime_ = scene().time().time; }

// Cleared only while it still points here, so a manager created later stays reachable when an
// older one goes.
void ParticleManager::destroyed() {
    if (ins == this) ins = nullptr;
}

void ParticleManager::frameTick(float) {
    // The buffer is this factory's alone: rewritten from the live bursts every frame.
    engine::ParticleBuffer& buffer = engine::ParticleBuffer::of(scene());
    buffer.clear();
    for (ParticleEffect* e : engine::Members<ParticleEffect>::of(scene()).inHierarchyOrder()) e->emit(buffer);
}

const engine::Template* ParticleManager::pick(const std::vector<engine::Template>& from, const char* what) {
    if (from.empty()) {
        engine::log::error(std::string("ParticleManager: no ") + what + " templates");
        return nullptr;
    }
    // The upper bound is the last index: two templates give range(0, 1). The empty check above
    // keeps it from becoming -1.
    return &from[static_cast<size_t>(app().random().range(0, static_cast<int>(from.size()) - 1))];
}

engine::GameObject* ParticleManager::createParticle(const engine::Template& particle, engine::Vec3 pos, engine::Quat rot,
                                                    float life) {
    return createParticle(particle, nullptr, pos, rot, life);
}

// An empty template gives nullptr without a log entry. The object returned is already due for
// removal after `life` seconds, so a caller must not hold the pointer beyond that.
engine::GameObject* ParticleManager::createParticle(const engine::Template& particle, engine::GameObject* parent,
                                                    engine::Vec3 pos, engine::Quat rot, float life) {
    if (!particle) return nullptr;
    engine::GameObject& obj = scene().instantiate(particle, pos, rot);
    if (parent) obj.setParent(parent, true);
    scene().destroy(obj, life);
    // Effects sound only while sounds are on.
    if (auto* source = obj.getComponent<engine::AudioSource>(); source && app().prefs().getInt("Sounds", 1) == 0) {
        source->stop();
        source->setEnabled(false);
    }
    return &obj;
}

void ParticleManager::createMuzzleFlashParticle(engine::GameObject* parent, engine::Vec3 pos, engine::Quat rot,
                                                float life) {
    if (const engine::Template* flash = pick(muzzleFlashParticles, "muzzle flash")) createParticle(*flash, parent, pos, rot, life);
    // Smoke gets no parent, so it does not follow the weapon as the flash can. It is made even
    // when no flash template was found, and `life` does not apply to it.
    createParticle(smokeParticle, pos, rot, 3.0f);
}

void ParticleManager::createGoreParticle(engine::Vec3 pos, engine::Quat rot, float life) {
    if (const engine::Template* t = pick(goreParticles, "gore")) createParticle(*t, pos, rot, life);
}

void ParticleManager::createBloodSprayParticle(engine::Vec3 pos, engine::Quat rot, float life) {
    if (const engine::Template* t = pick(bloodSprayParticles, "blood spray")) createParticle(*t, pos, rot, life);
}

void ParticleManager::showConfetties() {
    if (confettiParticle) confettiParticle->setActive(true);
}

void ParticleManager::resetConfetties() {
    if (confettiParticle) confettiParticle->setActive(false);
}

// `to` sets only the direction; its distance does not change the strength of the throw. Impulses
// of 10 and 5 on a mass of 0.75 give about 13.3 units per second toward it and 6.7 upward.
engine::GameObject* ParticleManager::throwDrop(const engine::Template& drop, engine::Vec3 start, engine::Vec3 to) {
    if (!drop) {
        engine::log::error("ParticleManager: no drop template");
        return nullptr;
    }
    engine::GameObject& obj = scene().instantiate(drop);
    obj.transform().setPosition(start);
    if (GameController::ins && GameController::ins->player)
        obj.transform().lookAt(GameController::ins->player->transform().position());
    if (auto* body = obj.getComponent<engine::RigidBody>()) {
        engine::Vec3 d = to - start;
        // When start and `to` coincide there is no direction to normalize, so the drop gets only
        // the lift.
        if (glm::length(d) > 1e-4f)
            body->addForce(glm::normalize(d) * drop_flight::kThrowImpulse, engine::ForceMode::Impulse);
        body->addForce(engine::Vec3(0.0f, drop_flight::kLiftImpulse, 0.0f), engine::ForceMode::Impulse);
    }
    // Through the player's body, collected on contact.
    if (auto* box = obj.getComponent<engine::BoxCollider>()) box->setTrigger(true);
    scene().destroy(obj, 10.0f);
    return &obj;
}

// At most one magazine every 2 s: after a throw at 10.0, a call at 11.9 returns nullptr and one at
// 12.0 throws. The wait is set before throwDrop runs, so a throw that fails for lack of a template
// uses it up too.
engine::GameObject* ParticleManager::throwMagazine(engine::Vec3 start, engine::Vec3 to) {
    const double now = scene().time().time;
    if (nextMagazineThrowTime_ > now) return nullptr;
    nextMagazineThrowTime_ = now + 2.0;
    return throwDrop(magazine, start, to);
}

engine::GameObject* ParticleManager::throwHealth(engine::Vec3 start, engine::Vec3 to, int amount) {
    engine::GameObject* obj = throwDrop(health, start, to);
    if (obj)
        if (auto* p = obj->getComponent<PickupHealth>()) p->amount = amount;
    return obj;
}

engine::GameObject* ParticleManager::throwMoney(engine::Vec3 start, engine::Vec3 to, int amount) {
    engine::GameObject* obj = throwDrop(money, start, to);
    if (obj)
        if (auto* p = obj->getComponent<PickupMoney>()) p->amount = amount;
    // Counts only drops that were really made, and only while there are level stats to hold the
    // count.
    if (LevelStats* stats = levelStats(); stats && obj) stats->moneyDropsThrown += 1;
    return obj;
}
