// Hits, limb loss, the crawl transition, death and drops.
#include <cstring>

#include "effects/drop_flight.h"
#include "effects/particle_manager.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "game_flow/game_controller.h"
#include "game_flow/level_stats.h"
#include "player/first_person_controller.h"
#include "sound/sound_manager.h"
#include "zombies/zombie_ai.h"

namespace {

bool named(const engine::GameObject* o, const char* name) { return o && o->name() == name; }

}  // namespace

// Runs in a fixed order: removeBodyParts settles limb loss and the damage left after distance,
// then death is checked, then the flinch. Even a hit whose damage is dropped ends the forced
// styles, crawling excepted.
void Zombie_AI::takeHit(engine::GameObject* hitPart, engine::Vec3 hitPoint, int damage) {
    if (bDead) return;
    forceIdle = forceWalk = forceRun = false;
    bRun_ = bWalk_ = bIdle_ = false;
    const double t = now();
    // Hits within 0.05 s of the last counted one do no damage, except on the head. A body hit at
    // 10.00 sets the limit to 10.05: at 10.03 a second body hit is dropped, while a head hit
    // counts and moves the limit to 10.08.
    if (nextDamageTime_ < t || named(hitPart, "Head")) {
        const int d = removeBodyParts(hitPart, hitPoint, damage);
        // Health may have changed inside removeBodyParts. Losing a leg at 250 health with
        // currentLevel_ 3 and 60 damage gives 250 + 200 - 60 = 390.
        health = engine::subSaturated(health, d);
        nextDamageTime_ = t + 0.05;
    }
    // After a fatal head hit die() has already run inside removeBodyParts, and its bDead check
    // makes this second call do nothing.
    if (health <= 0) {
        die();
        return;
    }
    if (bCrawl_) return;
    if (takeHitTime_ < t) {
        playState("TakeHit_" + std::to_string(app().random().range(1, 4)));
        takeHitTime_ = t + 0.2;
    }
    // Absolute times near the start of the clock: already past, so the next pursuit step picks a movement
    // animation at once and fades out of the hit.
    nextAnimTime_ = 0.2;
    nextMoveTime_ = frameDuration() + 0.2;
}

// For hits with no body part: full damage at any distance and no limb loss, under the same time
// limits. Blood is sprayed here because removeBodyParts, which does it for the other overload, is
// not called.
void Zombie_AI::takeHit(engine::Vec3 hitPoint, int damage) {
    if (bDead) return;
    forceIdle = forceWalk = forceRun = false;
    bRun_ = bWalk_ = bIdle_ = false;
    const double t = now();
    if (nextDamageTime_ < t) {
        health = engine::subSaturated(health, damage);
        nextDamageTime_ = t + 0.05;
    }
    if (health <= 0) {
        die();
    } else if (!bCrawl_) {
        if (takeHitTime_ < t) {
            playState("TakeHit_" + std::to_string(app().random().range(1, 4)));
            takeHitTime_ = t + 0.2;
        }
        nextAnimTime_ = 0.2;
        nextMoveTime_ = frameDuration() + 0.2;
    }
    bloodEffect(hitPoint);
}

void Zombie_AI::bloodEffect(engine::Vec3 hitPoint) {
    if (ParticleManager* pm = ParticleManager::ins)
        pm->createBloodSprayParticle(hitPoint - 0.05f * transform().forward(), engine::kIdentityQuat, 1.0f);
}

void Zombie_AI::goreEffects(engine::Vec3 hitPoint) {
    if (ParticleManager* pm = ParticleManager::ins) pm->createGoreParticle(hitPoint, engine::kIdentityQuat, 3.0f);
    const double t = now();
    if (nextSplatterSoundTime_ < t) {
        if (SoundManager* sm = SoundManager::ins) sm->playSplatterSound(1.0f);
        nextSplatterSoundTime_ = t + 0.5;
    }
    bloodEffect(hitPoint);
}

void Zombie_AI::removePart(engine::GameObject* bodyPart, const char* sibling1, const char* sibling2) {
    bodyPart->setActive(false);
    // Siblings are looked up beside the part, so a limb's lower pieces must share its parent; a
    // missing one is skipped. Parts are only switched off, which keeps the parent links that
    // startCrawling follows next.
    engine::GameObject* parts = bodyPart->parent();
    if (!parts) return;
    for (const char* name : {sibling1, sibling2})
        if (name)
            if (engine::GameObject* s = parts->child(name)) s->setActive(false);
}

// Every leg loss lowers the model the same way; a left knee does not double its size (a zombie twice as
// big crawling out of a shot-off knee is a fault, not a feature).
void Zombie_AI::startCrawling(engine::GameObject* bodyPart) {
    if (bCrawl_) return;
    forceIdle = forceWalk = forceRun = false;
    forceCrawl = bCrawl_ = true;
    if (LevelStats* stats = levelStats()) stats->crawlers += 1;
    engine::GameObject* parts = bodyPart->parent();
    if (engine::GameObject* model = parts ? parts->parent() : nullptr) {
        engine::Transform& m = model->transform();
        // The z test keeps the shift from being applied twice: a model at z 0 moves to 0.5 and no
        // longer passes.
        if (m.localPosition().z < 0.5f) m.setLocalPosition(m.localPosition() + engine::Vec3(0.0f, -1.2f, 0.5f));
    }
    playMoveAnimationImmediate();
    crawlStartTime_ = now();
    if (currentLevel_ > 2) health = engine::addSaturated(health, 200);
}

// Returns the damage takeHit is to subtract, cut by the distance to attackPosition_ in whole
// numbers: 100 becomes 33 at 45 units and 50 at 30, and stays 100 at 25 or nearer. Limbs come off
// only in that nearest band.
int Zombie_AI::removeBodyParts(engine::GameObject* bodyPart, engine::Vec3 hitPoint, int damage) {
    playerDistance_ = glm::length(transform().position() - attackPosition_);
    if (playerDistance_ > 40.0f) {
        bloodEffect(hitPoint);
        return damage / 3;
    }
    if (playerDistance_ > 25.0f) {
        bloodEffect(hitPoint);
        return damage / 2;
    }
    if (!bodyPart) {
        bloodEffect(hitPoint);
        return damage;
    }
    struct Rule {
        const char* part;
        bool needsHealthBelow300;
        const char* sibling1;
        const char* sibling2;
        bool crawl;
    };
    static constexpr Rule kRules[] = {
        {"ForeArmR", false, "HandR", nullptr, false}, {"ForeArmL", false, "HandL", nullptr, false},
        {"ArmR", true, "ForeArmR", "HandR", false},   {"ArmL", true, "ForeArmL", "HandL", false},
        {"LegR", true, "KneeR", nullptr, true},       {"LegL", true, "KneeL", nullptr, true},
        {"KneeR", true, nullptr, nullptr, true},      {"KneeL", true, nullptr, nullptr, true},
    };
    const std::string& name = bodyPart->name();
    // At 200 health or more the head takes ordinary damage: from 250, a hit of 60 leaves 190, and
    // the next head hit kills. takeHit subtracts the returned 9999 from -9999, so health stays
    // below zero.
    if (name == "Head" && health < 200) {
        health = -9999;
        bodyPart->setActive(false);
        goreEffects(hitPoint);
        die();
        return 9999;
    }
    for (const Rule& r : kRules) {
        if (name != r.part) continue;
        // Too healthy to lose this part, so the hit ends as plain blood and full damage. Health is
        // read before the hit counts: at 320, a hit of 60 leaves the leg on and the next one
        // removes it.
        if (r.needsHealthBelow300 && health >= 300) break;
        removePart(bodyPart, r.sibling1, r.sibling2);
        if (LevelStats* stats = levelStats()) stats->limbsLost += 1;
        if (r.crawl) startCrawling(bodyPart);
        goreEffects(hitPoint);
        return damage;
    }
    bloodEffect(hitPoint);
    return damage;
}

void Zombie_AI::die() {
    if (bDead) return;
    if (auto* a = audioSource_.get()) a->stop();
    if (!bCrawl_) playState("Die_" + std::to_string(app().random().range(1, 10)));
    forceIdle = forceWalk = forceRun = false;
    bDead = true;
    bRun_ = bWalk_ = bIdle_ = false;
    cancelInvoke("die");
    if (auto* mover = getComponent<engine::CharacterMover>()) mover->collider().setEnabled(false);
    // The body stays for 3 s, long enough for throwHMoney, queued below for 0.5 s, to run on this
    // component.
    scene().destroy(gameObject(), 3.0f);
    if (engine::GameObject* p = player_.get())
        if (auto* fpc = p->getComponent<FirstPersonController>(); fpc && fpc->getMagazineCount() == 0) throwMagazine();
    invoke(&Zombie_AI::throwHMoney, 0.5f, "throwHMoney");
    if (GameController::ins) GameController::ins->OnZombieKilled(this);
}

// Returns where a drop starts and writes its landing point to `to`; without a player both are the
// zombie's position. The default throw offset puts the start 12 + 3 = 15 ahead and 3 up: a player
// at (10, 1, 20) facing +z gives (10, 4, 35).
engine::Vec3 Zombie_AI::dropStart(engine::Vec3& to) const {
    engine::GameObject* p = player_.get();
    if (!p) {
        to = transform().position();
        return to;
    }
    const engine::Transform& pt = p->transform();
    // Ahead along the ground and up from the world: the view's pitch would put the start under the ground.
    engine::Vec3 ahead = pt.forward();
    ahead.y = 0.0f;
    // Looking straight up or down leaves no ground direction to normalize, so world +z is used.
    ahead = glm::length(ahead) > 1e-4f ? glm::normalize(ahead) : engine::Vec3(0.0f, 0.0f, 1.0f);
    const engine::Vec3 start =
        pt.position() + ahead * (itemThrowPosition_.z + 3.0f) + engine::Vec3(0.0f, itemThrowPosition_.y, 0.0f);
    // Thrown at where the rider will be when it comes down, not where the rider was.
    auto* rider = p->getComponent<FirstPersonController>();
    to = rider ? drop_flight::leadPoint(start, [rider](float t) { return rider->positionAfter(t); },
                                        engine::PhysicsWorld::of(scene()).gravity())
               : pt.position();
    return start;
}

void Zombie_AI::throwMagazine() {
    ParticleManager* pm = ParticleManager::ins;
    if (!pm) return;
    engine::Vec3 to;
    const engine::Vec3 start = dropStart(to);
    pm->throwMagazine(start, to);
}

// Below level 3 the amount is a fixed 100. From level 3 a draw above 0.6 pays nothing, and
// otherwise the amount is drawn from 100 to 150.
void Zombie_AI::throwHMoney() {
    engine::Random& rng = app().random();
    const int level = GameController::ins ? GameController::ins->currentLevel : currentLevel_;
    if (rng.value() > 0.6f && level > 2) return;
    const int amount = level < 3 ? 100 : rng.range(100, 150);
    ParticleManager* pm = ParticleManager::ins;
    if (!pm) return;
    engine::Vec3 to;
    const engine::Vec3 start = dropStart(to);
    pm->throwMoney(start, to, amount);
}
