/*
 * Drives a zombie from its spawn to its attack: it waits, then walks, runs or crawls towards the
 * player and strikes once in reach. frameTick() calls moveToPlayer(), where a chain of early
 * returns comes before any movement or the hand-over to attackPlayer(). Absolute game times steer
 * it: firstStartTime_ delays the start, nextMoveTime_ holds movement and nextAnimTime_ keeps a
 * chosen animation going. The force flags and the bRun_, bWalk_ and bCrawl_ flags decide animation
 * and speed. created() resets this state, so initFromSpawner() has to come after it.
 */
#include "zombies/zombie_ai.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/anim/morph.h"
#include "engine/audio/audio_source.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/terrain.h"
#include "engine/prefs/prefs.h"
#include "game_flow/game_controller.h"
#include "game_flow/level_stats.h"
#include "player/first_person_controller.h"

namespace {

// A mask with just bit 6 set, so the ray in checkFront() tests that one layer.
constexpr unsigned kZombieLayerMask = 1u << 6;

bool gameRunning() { return GameController::ins && GameController::ins->isGameRunning(); }

// Heading only: zombies stay upright whatever the slope between them and the player.
engine::Quat headingTowards(engine::Vec3 from, engine::Vec3 to, engine::Quat fallback) {
    engine::Vec3 d = to - from;
    d.y = 0.0f;
    // With one point almost straight above the other, the flat direction has no usable length and
    // normalising it would give garbage, so the caller's rotation is kept.
    if (glm::length(d) < 1e-4f) return fallback;
    return engine::lookRotation(glm::normalize(d));
}

engine::Quat headingOnly(engine::Quat q) {
    engine::Vec3 e = engine::quatToEuler(q);
    return engine::eulerToQuat({0.0f, e.y, 0.0f});
}

}  // namespace

double Zombie_AI::now() const { return scene().time().time; }
float Zombie_AI::frameDuration() const { return scene().time().deltaTime; }

void Zombie_AI::created() {
    engine::Random& rng = app().random();
    animator_ = engine::Ref<engine::Animator>(getComponent<engine::Animator>());
    // moveToPlayer() overwrites attackDistance every time it gets as far as the distance checks,
    // so the configured value is saved here for the standing pose.
    defaultAttackDistance_ = attackDistance;
    const double t = now();
    nextMoveTime_ = nextAttackTime_ = nextAnimTime_ = checkFrontTime_ = t;
    // A random wait keeps zombies created together from setting off in step.
    firstStartTime_ = t + rng.range(0.5f, 7.0f);
    frontBlocked_ = false;
    nextSplatterSoundTime_ = crawlStartTime_ = nextDamageTime_ = takeHitTime_ = 0.0;
    bRun_ = bWalk_ = bIdle_ = bCrawl_ = false;
    bDead = false;
    itemThrowPosition_ = {0.0f, 3.0f, 12.0f};
    currentLevel_ = app().prefs().getInt("CurrentLevel", 1);
}

void Zombie_AI::started() {
    engine::Random& rng = app().random();
    // At first enable rather than creation: a zombie built in place gets its torso after being added.
    if (engine::GameObject* t = torso.get()) {
        // The head is looked up as a sibling of the torso, through their common parent.
        if (engine::GameObject* parts = t->parent()) head_ = engine::Ref<engine::GameObject>(parts->child("Head"));
        if (engine::GameObject* h = head_.get())
            if (auto* morph = h->getComponent<engine::MorphWeights>(); morph && !morph->targets().empty())
                // Weights run 0..1 here; the jaw hangs open by a random share.
                morph->setWeight(morph->targets().front().name, rng.range(0.0f, 100.0f) / 100.0f);
    } else {
        engine::log::error("Warning: torso transform was not assigned");
    }
    // The player may already be known, since initFromSpawner() makes the same search.
    if (!player_)
        if (auto* fpc = scene().findComponent<FirstPersonController>()) player_ = engine::Ref<engine::GameObject>(&fpc->gameObject());
    updateAttackPosition(player_.get());
    crawlSpeed_ = rng.range(1.0f, 1.3f);
    walkSpeed_ = rng.range(1.7f, 2.2f);
    runSpeed_ = rng.range(7.0f, 8.0f);
    audioSource_ = engine::Ref<engine::AudioSource>(getComponent<engine::AudioSource>());
    if (auto* a = audioSource_.get()) {
        // Random pitch, and below a random starting point, keep a group from sounding in unison.
        // The volume stays at 0 until frameTick() finds the game running.
        a->pitch = rng.range(0.5f, 1.0f);
        a->volume = 0.0f;
        a->play();
        if (a->clipLength > 0.0f) a->setTime(rng.range(0.0f, a->clipLength));
    }
}

void Zombie_AI::frameTick(float) {
    if (auto* a = audioSource_.get()) a->volume = gameRunning() ? 1.0f : 0.0f;
    moveToPlayer();
}

// Also clears the movement hold. moveToPlayer() therefore has to test nextMoveTime_ before calling
// this, or the three-second stop set by checkFront() would be lost. A null target keeps the last
// known position.
void Zombie_AI::updateAttackPosition(engine::GameObject* target) {
    nextMoveTime_ = 0.0;
    attackTarget_ = engine::Ref<engine::GameObject>(target);
    if (target) attackPosition_ = target->transform().position();
}

void Zombie_AI::activateZombieDelayed(float latency) { invoke(&Zombie_AI::activateZombie, latency, "activateZombie"); }

void Zombie_AI::activateZombie() {
    // A zombie that is already active is left alone, so a late delayed call does not cut short its
    // movement hold.
    if (!forceIdle) return;
    forceIdle = false;
    updateAttackPosition(player_.get());
}

void Zombie_AI::setSpeedMultiplier(float value) {
    if (auto* a = animator_.get(); a && a->hasParameter("SpeedMultiplier")) a->setFloat("SpeedMultiplier", value);
}

// The order of the checks matters: death comes first, then a missing player, a stopped game,
// forced idling, the start delay and the movement hold. Past those, distance decides between
// contact, attack, idling out of range and a step towards the player.
void Zombie_AI::moveToPlayer() {
    const double t = now();
    if (bDead) {
        if (bCrawl_ && t - crawlStartTime_ > 1.0) setSpeedMultiplier(0.1f);
        return;
    }
    engine::GameObject* p = player_.get();
    if (!p) return;
    if (!gameRunning()) {
        // Pushed forward on each frame the game is not running, so zombies set off 0.1 to 0.5
        // seconds after play starts or resumes, not all at once. Crawlers skip this wait in the
        // check below.
        firstStartTime_ = t + app().random().range(0.1f, 0.5f);
        return;
    }
    if (forceIdle) {
        idleAnim(false);
        return;
    }
    if (firstStartTime_ > t && !bCrawl_) {
        idleAnim(false);
        return;
    }
    if (nextMoveTime_ > t) return;
    updateAttackPosition(p);
    engine::Transform& tr = transform();
    playerDistance_ = glm::length(tr.position() - attackPosition_);
    if (auto* a = audioSource_.get(); a && !a->isPlaying()) {
        a->play();
        if (a->clipLength > 0.0f) a->setTime(app().random().range(0.0f, a->clipLength));
    }
    attackDistance = bCrawl_ ? crawlAttackDistance : defaultAttackDistance_;
    // With an attackDistance of 2.0, anything up to 1.8 counts as contact, and from there up to
    // 2.0 the zombie stands and attacks.
    if (playerDistance_ <= attackDistance - 0.2f) {
        // Inside the player's reach: the rider's own blow finishes it.
        takeHit(head_.get(), tr.position() + tr.up(), 9999);
        // bDead was false on entry, so finding it true here means this hit killed the zombie, and
        // the contact is counted once.
        if (LevelStats* stats = levelStats(); stats && bDead) stats->killsByContact += 1;
        return;
    }
    if (playerDistance_ <= attackDistance) {
        attackPlayer();
        return;
    }
    // A triggerDistance of zero or less means no limit: the zombie comes from any distance.
    if (triggerDistance > 0.0f && playerDistance_ > triggerDistance) {
        idleAnim(false);
        return;
    }
    playMoveAnimation();
    if (auto* a = animator_.get()) {
        // The normal call above respects the animation timer, which an idle pose may hold for up
        // to 10 seconds. If an idle clip is still showing, the move animation is forced so the
        // zombie does not slide along while idling.
        const std::string_view clip = a->currentClipName();
        if (!clip.empty() && (clip.find("Idle") != std::string_view::npos || clip.find("idle") != std::string_view::npos))
            playMoveAnimationImmediate();
    }
    float speed = bRun_ ? runSpeed_ : (bCrawl_ ? crawlSpeed_ : walkSpeed_);
    const float scale = scene().time().timeScale;
    float c = 1.0f;
    if (scale > 1.0f) {
        // A raised time scale would speed zombies up as well, so step and animation are slowed by
        // the same factor: 1.2 gives 0.8 and 1.5 gives 0.5. At 2.0 the formula reaches 0, and the
        // floor of 0.4 keeps them moving.
        c = std::max(0.4f, 1.0f - (scale - 1.0f));
        speed *= c;
    }
    setSpeedMultiplier(c);
    const float dt = frameDuration();
    const engine::Vec3 pos = tr.position();
    const engine::Quat look = headingTowards(pos, p->transform().position(), tr.rotation());
    // Turns by a share of the remaining angle: a frame of 0.02 seconds covers a tenth of it. The
    // clamp keeps a long frame from turning past the player.
    tr.setRotation(headingOnly(engine::nlerp(tr.rotation(), look, engine::clamp01(5.0f * dt))));
    // Moves by a share of the remaining distance, so speed is not units per second. With speed 7.5
    // and a 0.02 second frame the share is 0.015: 1.5 units from 100 away, but 0.15 from 10 away.
    // The two rates agree at a distance of 10.
    tr.setPosition(pos + (attackPosition_ - pos) * engine::clamp01(speed * dt * 0.1f));
    // Has to follow the move, which also pulls y towards the player's height; the ground is
    // sampled at the new x and z.
    positionOnTerrain();
}

void Zombie_AI::positionOnTerrain() {
    engine::Terrain* t = terrain.get();
    if (!t) return;
    engine::Vec3 pos = transform().position();
    pos.y = t->sampleHeight(pos) + t->basePosition().y;
    transform().setPosition(pos);
}

void Zombie_AI::faceTarget() {
    engine::GameObject* p = player_.get();
    if (!p) return;
    engine::Transform& tr = transform();
    tr.setRotation(headingTowards(tr.position(), p->transform().position(), tr.rotation()));
}

// Relies on the playerDistance_ that moveToPlayer() has just measured, which here lies between the
// contact line and attackDistance. Facing and stepping in happen on each call, while the blow
// itself waits for its cooldown.
void Zombie_AI::attackPlayer() {
    bRun_ = bWalk_ = false;
    faceTarget();
    engine::Transform& tr = transform();
    if (playerDistance_ < attackDistance) {
        engine::Vec3 fwd = tr.forward();
        fwd.y = 0.0f;
        if (glm::length(fwd) > 1e-4f) fwd = glm::normalize(fwd);
        const engine::Vec3 pos = tr.position();
        // The step-in is horizontal and the reach 3-D, so a zombie below the rider's body closes in on the
        // too-close line only from outside, and within a few frames as near as float rounding allows; a
        // millimetre short of the line keeps that rounding from crossing it, which would kill a zombie
        // holding at a standing rider after a blow or two (the behaviour tests show both).
        const engine::Vec3 target = pos - (attackDistance - playerDistance_ - 0.2f + 0.001f) * fwd;
        // At 60 frames per second or fewer the whole step is taken at once; at 120 it is half of
        // what remains per frame.
        tr.setPosition(pos + (target - pos) * engine::clamp01(60.0f * frameDuration()));
    }
    const double t = now();
    if (nextAttackTime_ > t) return;
    nextAttackTime_ = t + 3.0;
    engine::Random& rng = app().random();
    if (!bCrawl_) crossFadeState("Attack_" + std::to_string(rng.range(1, 3)), 0.2f);
    // A power of zero or less would make the product below harmless or negative.
    if (attackPower <= 0) attackPower = 1;
    int damage = engine::mulSaturated(attackPower, rng.range(1, 4));
    // Integer halving rounds down: power 3 with a roll of 3 gives 9, and a crawler deals 4.
    if (bCrawl_) damage /= 2;
    if (engine::GameObject* p = player_.get())
        if (auto* fpc = p->getComponent<FirstPersonController>()) fpc->damage(damage);
}

// A missing state is logged and the current animation goes on. The callers are not told, so they
// still set their timers and flags as if the fade had started.
void Zombie_AI::crossFadeState(const std::string& state, float transition) {
    engine::Animator* a = animator_.get();
    if (!a) return;
    if (!a->hasState(state)) {
        engine::log::error("Zombie_AI: " + gameObject().name() + " has no animation state \"" + state + "\"");
        return;
    }
    a->crossFade(state, transition);
}

void Zombie_AI::playState(const std::string& state) {
    engine::Animator* a = animator_.get();
    if (!a) return;
    if (!a->hasState(state)) {
        engine::log::error("Zombie_AI: " + gameObject().name() + " has no animation state \"" + state + "\"");
        return;
    }
    a->play(state);
}

// May be called on every frame: until the shared timer runs out it does nothing, unless immediate
// clears that timer first. bCrawl_ is left alone, so a crawler that idles is still treated as a
// crawler by the distance and speed choices.
void Zombie_AI::idleAnim(bool immediate) {
    if (immediate) nextAnimTime_ = 0.0;
    const double t = now();
    if (nextAnimTime_ > t) return;
    engine::Random& rng = app().random();
    crossFadeState("Idle_" + std::to_string(rng.range(1, 6)), 0.2f);
    nextAnimTime_ = t + rng.range(5.0f, 10.0f);
    bIdle_ = true;
    bRun_ = bWalk_ = false;
}

void Zombie_AI::walkAnim(bool immediate) {
    if (immediate) nextAnimTime_ = 0.0;
    const double t = now();
    if (nextAnimTime_ > t) return;
    engine::Random& rng = app().random();
    crossFadeState("Walk_" + std::to_string(rng.range(1, 5)), 0.2f);
    nextAnimTime_ = t + rng.range(10.0f, 20.0f);
    bWalk_ = true;
    bRun_ = bIdle_ = false;
}

void Zombie_AI::runAnim(bool immediate) {
    if (immediate) nextAnimTime_ = 0.0;
    const double t = now();
    if (nextAnimTime_ > t) return;
    engine::Random& rng = app().random();
    crossFadeState("Run_" + std::to_string(rng.range(1, 4)), 0.2f);
    nextAnimTime_ = t + rng.range(10.0f, 20.0f);
    bRun_ = true;
    bWalk_ = bIdle_ = false;
}

void Zombie_AI::crawlAnim(bool immediate) {
    if (immediate) nextAnimTime_ = 0.0;
    const double t = now();
    if (nextAnimTime_ > t) return;
    crossFadeState("Crawl_2", 0.125f);
    nextAnimTime_ = t + app().random().range(10.0f, 20.0f);
    // Set only once the timer has let the animation start; chooseMoveStyle() sets it itself for a
    // forced crawl.
    bCrawl_ = true;
    bRun_ = bWalk_ = bIdle_ = false;
}

// forceRun wins over forceWalk, and forceWalk over forceCrawl. Without them about 30 percent of
// rolls start a run, and bRun_ then stays set until walking, idling or crawling clears it, so a
// runner tends to remain one.
void Zombie_AI::chooseMoveStyle(bool immediate) {
    if (app().random().value() > 0.7f) bRun_ = true;
    if (forceRun) {
        bRun_ = true;
        bWalk_ = bIdle_ = false;
        runAnim(immediate);
        return;
    }
    if (forceWalk) {
        bWalk_ = true;
        // The roll above may have set bRun_, and moveToPlayer() looks at that flag first when it
        // picks a speed, so a forced walker would otherwise move at running speed.
        bRun_ = bIdle_ = false;
    } else if (forceCrawl) {
        bRun_ = bWalk_ = bIdle_ = false;
        bCrawl_ = true;
    } else if (bRun_) {
        runAnim(immediate);
        return;
    }
    if (bCrawl_)
        crawlAnim(immediate);
    else
        walkAnim(immediate);
}

void Zombie_AI::playMoveAnimation() {
    // The timer is checked before the style is chosen. Otherwise the roll would be repeated on
    // every frame, and nearly every walker would soon carry the running flag.
    if (nextAnimTime_ > now() || forceIdle) return;
    chooseMoveStyle(false);
}

void Zombie_AI::playMoveAnimationImmediate() {
    if (forceIdle) return;
    chooseMoveStyle(true);
}

// Stops a zombie near the player from pushing into another that stands in its way. It looks at
// most ten times a second, and not while a movement hold is running.
void Zombie_AI::checkFront() {
    const double t = now();
    if (playerDistance_ > 2.0f * attackDistance || nextMoveTime_ > t || checkFrontTime_ > t) return;
    frontBlocked_ = false;
    checkFrontTime_ = t + 0.1;
    engine::Transform& tr = transform();
    engine::RaycastHit hit;
    // The ray starts one unit up, because the zombie's own position is at ground level, and
    // reaches one unit ahead.
    if (engine::PhysicsWorld::of(scene()).raycast(tr.position() + tr.up(), tr.forward(), 1.0f, kZombieLayerMask, hit)) {
        engine::GameObject* other = hit.collider ? &hit.collider->gameObject() : nullptr;
        // Searches upwards because the collider hit may sit on a child object of the zombie.
        Zombie_AI* z = other ? other->getComponentInParent<Zombie_AI>() : nullptr;
        if (z && z != this && !z->isDead()) {
            auto* rb = z->getComponent<engine::RigidBody>();
            // A zombie in front that moves at 1 unit per second or more is not an obstacle; one
            // without a rigid body counts as standing.
            if (!rb || glm::length(rb->velocity()) < 1.0f) {
                frontBlocked_ = true;
                // moveToPlayer() returns early while this hold lasts, so for three seconds the
                // zombie neither walks nor attacks.
                nextMoveTime_ = t + 3.0;
                playState("Idle_" + std::to_string(app().random().range(1, 5)));
                // Lets a move animation be chosen as soon as the hold ends, instead of waiting for
                // the old timer.
                nextAnimTime_ = 0.0;
            }
        }
    }
    if (!frontBlocked_ && nextAnimTime_ < t) {
        // Replaces the flag instead of only adding to it, so here a runner can drop back to
        // walking when its animation time is over.
        bRun_ = app().random().value() > 0.7f;
        playMoveAnimation();
    }
}

void Zombie_AI::delayedAnimSlowdown() { setSpeedMultiplier(0.1f); }

void Zombie_AI::initFromSpawner(int _attackPower, int _health, bool _forceIdle, bool _forceWalk, bool _forceRun,
                                bool _forceCrawl, float _triggerDistance, float _firstStartTime, bool randomizeMove) {
    // An absolute game time, not a delay, because moveToPlayer() compares it with now().
    firstStartTime_ = _firstStartTime;
    nextMoveTime_ = 0.0;
    nextAnimTime_ = 0.0;
    health = _health;
    attackPower = _attackPower;
    forceIdle = _forceIdle;
    forceWalk = _forceWalk;
    forceRun = _forceRun;
    forceCrawl = _forceCrawl;
    triggerDistance = _triggerDistance;
    const int gcLevel = GameController::ins ? GameController::ins->currentLevel : currentLevel_;
    // From level 3 one roll may override the spawner's choice: below 0.1 crawls, 0.1 to 0.15
    // idles, 0.15 to 0.5 runs, and the remaining half walks or, if the spawner asked for it,
    // idles. A roll of 0.3, for example, gives a runner. Each special case clears the other force
    // flags, because chooseMoveStyle() would otherwise follow the one it tests first.
    if (gcLevel >= 3 && randomizeMove) {
        forceWalk = true;
        const float v = app().random().value();
        if (v < 0.1f) {
            forceIdle = forceWalk = forceRun = false;
            forceCrawl = true;
            crawlAnim(true);
        } else if (v < 0.15f) {
            forceWalk = forceRun = forceCrawl = false;
            forceIdle = true;
            idleAnim(true);
        } else if (v < 0.5f) {
            forceIdle = forceWalk = forceCrawl = false;
            forceRun = true;
            runAnim(true);
        } else if (forceIdle) {
            idleAnim(true);
        } else {
            walkAnim(true);
        }
    } else if (forceIdle) {
        idleAnim(true);
    } else if (forceWalk) {
        walkAnim(true);
    } else if (forceRun) {
        runAnim(true);
    } else if (forceCrawl) {
        crawlAnim(true);
    }
    struct Row {
        int firstLevel, health, attackPower;
    };
    // Must stay sorted from the highest level down, since the first row reached is used and the
    // loop then ends. Level 45 passes over 61 and 51 and takes 41, so a zombie with 100 health
    // gets 200 health and power 2. One that already has 200 or more keeps both its values, and
    // below level 21 nothing changes.
    static constexpr Row kRows[] = {{61, 300, 4}, {51, 250, 3}, {41, 200, 2}, {21, 150, 1}};
    for (const Row& r : kRows) {
        if (currentLevel_ < r.firstLevel) continue;
        if (health < r.health) {
            health = r.health;
            attackPower = r.attackPower;
        }
        break;
    }
    if (!player_)
        if (auto* fpc = scene().findComponent<FirstPersonController>()) player_ = engine::Ref<engine::GameObject>(&fpc->gameObject());
    engine::Transform& tr = transform();
    engine::Quat q = tr.rotation();
    if (engine::GameObject* p = player_.get()) q = headingTowards(tr.position(), p->transform().position(), q);
    // Turned away from the player by up to half a circle, so a fresh group does not face the same
    // way; moveToPlayer() later turns each zombie round smoothly.
    const float yaw = engine::quatToEuler(q).y + app().random().range(0.0f, 180.0f);
    tr.setRotation(engine::eulerToQuat({0.0f, yaw, 0.0f}));
    positionOnTerrain();
    // Schedules die() for 60 seconds after this call, which limits how long a zombie the player
    // has passed stays alive.
    invoke(&Zombie_AI::die, 60.0f, "die");
}
