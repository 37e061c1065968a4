/*
 * Sets up the rider, horse and camera when the scene starts, then decides each frame what the
 * player may do. Step travel comes first, then the step turn, and only when neither is under way
 * do the drag look and auto-aim run. The aim casts a ray along the camera's view at intervals,
 * remembers the live zombie it finds and holds the trigger until that zombie dies, vanishes or a
 * new cast misses. Walking runs on the physics tick. The death flag, the step flags and the look
 * angles are shared with the class's other methods.
 */
#include "player/first_person_controller.h"

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "game_flow/game_controller.h"
#include "game_flow/prefs_keys.h"
#include "player/horse.h"
#include "weapons/weapon_controller.h"
#include "zombies/zombie_ai.h"

namespace keys = prefs_keys;

namespace {
// One bit per layer: the shifted bit limits the aim ray to objects on layer 6.
constexpr unsigned kZombieLayerMask = 1u << 6;
constexpr float kAimRange = 50.0f;
constexpr double kAimInterval = 0.1;
}  // namespace

void FirstPersonController::started() {
    engine::Prefs& prefs = app().prefs();
    currentHorse = prefs.getInt(keys::CurrentHorse, keys::CurrentHorseDefault);
    if (!horseTemplates.empty()) {
        // The size is cast to int so that a negative saved value is compared as negative. With
        // three horses, 0 to 2 are valid.
        if (currentHorse < 0 || currentHorse >= static_cast<int>(horseTemplates.size())) {
            // A saved choice from a build with more horses, or a damaged save: ride the first one.
            engine::log::error("CurrentHorse " + std::to_string(currentHorse) + " is not a horse; riding horse 0");
            currentHorse = 0;
        }
        // Created under the ground behind the body; placement and the walk carry it from then on.
        engine::GameObject& h = scene().instantiate(
            horseTemplates[currentHorse],
            transform().position() + engine::Vec3(0.0f, -5.7f, 0.0f) - transform().forward() * 1.1f, engine::kIdentityQuat);
        // Stays empty if the template has no Horse component, so users of this handle check it
        // first.
        horse = h.getComponent<Horse>();
    }

    m_CharacterMover = getComponent<engine::CharacterMover>();
    for (engine::Camera* cam : gameObject().getComponentsInChildren<engine::Camera>(true)) {
        // The first camera found serves as a fallback, and one tagged MainCamera replaces it
        // wherever it stands in the list.
        if (cam->gameObject().tag() == "MainCamera" || !m_Camera) m_Camera = cam;
    }
    if (engine::Camera* cam = m_Camera.get()) {
        m_OriginalCameraPosition = cam->transform().localPosition();
        m_FovKick.Setup(*cam);
        m_HeadBob.Setup(cam->gameObject(), m_StepInterval);
    }
    m_StepCycle = 0.0f;
    m_NextStep = 0.0f;
    m_Jumping = false;
    m_AudioSource = getComponent<engine::AudioSource>();

    xAngle = transform().eulerAngles().y;
    yAngle = 0.0f;
    // Centre of the yaw window that applyDrag clamps to, so it must change whenever the body is
    // given a new facing.
    startYAngle = xAngle;
    target.reset();
    firstRun = true;
    mouseSensitivity = 1.0f;
    // Zero lets the first checkTarget cast at once instead of waiting for an interval.
    targetUpdateTime = 0.0;

    money = prefs.getInt(keys::Money, keys::MoneyDefault);
    bDead = false;
    processingStep = false;
    processingStepAngle = false;
    bWalking = false;
    health = 100;
    dieAnimation = false;
}

void FirstPersonController::setPlayerPosition(engine::GameObject* _spawnPoint) {
    if (!_spawnPoint) return;
    spawnPoint = _spawnPoint;
    // The spawn point is turned before its rotation is copied, so the body and the horse both take
    // this facing.
    _spawnPoint->transform().setEulerAngles(engine::Vec3(20.0f, 0.0f, 0.0f));
    transform().setPosition(_spawnPoint->transform().position());
    transform().setRotation(_spawnPoint->transform().rotation());
    engine::Vec3 e = transform().eulerAngles();
    startYAngle = xAngle = e.y;
    // Pitch is positive downwards and yAngle positive upwards, hence the sign. The 20 degree tilt
    // becomes -20, which lies inside the look's elevation band.
    yAngle = -e.x;
    if (Horse* h = horse.get()) {
        h->transform().setRotation(transform().rotation());
        h->transform().setPosition(transform().position());
    }
    float x = _spawnPoint->transform().position().x;
    // A spawn point at x = 12 gives a corridor from 7 to 17. The middle component carries no
    // bound.
    walkBoundary = engine::Vec3(x - 5.0f, 0.0f, x + 5.0f);
}

void FirstPersonController::startWalking() {
    bWalking = true;
    if (Horse* h = horse.get()) h->startWalking();
}

void FirstPersonController::stopWalking() {
    bWalking = false;
    if (Horse* h = horse.get()) h->stopWalking();
}

void FirstPersonController::startLevelStep(engine::GameObject* _stepTarget) {
    processingStep = true;
    stepTarget = _stepTarget;
    // The trigger must be released here, because frameTick skips checkTarget during the travel and
    // nothing there would let go of it.
    if (weaponController) weaponController->stopFire();
}

engine::GameObject* FirstPersonController::cameraObject() const {
    engine::Camera* cam = m_Camera.get();
    return cam ? &cam->gameObject() : nullptr;
}

void FirstPersonController::frameTick(float dt) {
    if (processingStep) {
        stepTravel(dt);
        return;
    }
    if (processingStepAngle) {
        stepTurn(dt);
        return;
    }
    if (!bDead) dragLook();
    checkTarget();
}

void FirstPersonController::physicsTick(float h) { Move(h); }

void FirstPersonController::checkTarget() {
    if (bDead) return;
    const double now = app().time().time;
    // Between casts only the remembered target is checked, which spares a ray query on each frame
    // yet still releases the trigger on the first frame after a death.
    if (now < targetUpdateTime) {
        engine::GameObject* t = target.get();
        if (!t) {
            if (weaponController) weaponController->stopFire();
            return;
        }
        Zombie_AI* zombie = t->getComponent<Zombie_AI>();
        if (!zombie || !zombie->isDead()) {
            if (weaponController) weaponController->fire();
        } else {
            if (weaponController) weaponController->stopFire();
            target.reset();
            targetUpdateTime = 0.0;  // look again next frame rather than waiting for the slot
        }
        return;
    }

    // The next slot is claimed before the weapon check, so a missing weapon is logged once per
    // interval and not on every frame.
    targetUpdateTime = now + kAimInterval;
    if (!weaponController) {
        engine::log::error("WeaponController has not been initialized.");
        return;
    }
    // Cleared before the cast, so a miss leaves no old target for the frames in between to keep
    // firing at.
    target.reset();
    engine::GameObject* cam = cameraObject();
    // Aims along the camera, or along the body when there is no camera.
    engine::Transform& view = cam ? cam->transform() : transform();
    auto hits = engine::PhysicsWorld::of(scene()).raycastAll(view.position(), view.forward(), kAimRange,
                                                             kZombieLayerMask);
    // The query returns hits in no useful order; the zombie in front must win over one behind it, which
    // is the one the bullets strike and the one whose death should release the trigger.
    std::sort(hits.begin(), hits.end(),
              [](const engine::RaycastHit& a, const engine::RaycastHit& b) { return a.distance < b.distance; });
    for (const engine::RaycastHit& hit : hits) {
        // A zombie's body parts share the rigid body on its root, which carries the brain.
        engine::RigidBody* body = hit.rigidBody();
        engine::GameObject* obj = body ? &body->gameObject() : hit.gameObject();
        if (!obj) continue;
        Zombie_AI* zombie = obj->getComponent<Zombie_AI>();
        // Dead zombies are passed over, so a body in front does not hide a live one further along
        // the ray.
        if (zombie && !zombie->isDead()) {
            target = obj;
            weaponController->fire();
            return;
        }
    }
    weaponController->stopFire();
}

void FirstPersonController::moverHit(const engine::MoverHit& hit) {
    // Skips the push when the only contact recorded is with the ground below. The comparison is
    // exact, so touching a side as well lets it through.
    if (m_CollisionFlags == engine::CollidedBelow) return;
    engine::RigidBody* body = hit.rigidBody();
    if (!body || body->isKinematic()) return;
    engine::CharacterMover* mover = m_CharacterMover.get();
    if (!mover) return;
    // The impulse grows with the mover's speed: at 4 units per second its size is 0.4, applied at
    // the contact point so the body can also spin.
    body->addForceAtPosition(mover->velocity() * 0.1f, hit.point, engine::ForceMode::Impulse);
}
