// The ride: step travel and step turn (frame ticks), the walk with its corridor (physics ticks), footsteps
// and head bob, and carrying the horse.
#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/terrain.h"
#include "engine/render/camera.h"
#include "game_flow/game_controller.h"
#include "player/first_person_controller.h"
#include "player/horse.h"

namespace {

// Keeps the yaw, drops pitch and roll.
engine::Quat levelled(const engine::Quat& q) {
    engine::Vec3 e = engine::quatToEuler(q);
    return engine::eulerToQuat({0.0f, e.y, 0.0f});
}

}  // namespace

// Predicts where the body will be after the given seconds without moving it. Only horizontal
// velocity counts, and only while walking; a dying player is expected to stay put.
engine::Vec3 FirstPersonController::positionAfter(float seconds) const {
    engine::Vec3 p = transform().position();
    if (dieAnimation) return p;
    engine::Vec3 walk(0.0f);
    if (engine::CharacterMover* mover = m_CharacterMover.get(); mover && bWalking) walk = mover->velocity();
    walk.y = 0.0f;
    // The glide runs at 15 units per second and ends within a unit of its target.
    auto glide = [](engine::Vec3 from, const engine::GameObject* to, float time) {
        // With a target 10 units away, half a second covers 7.5 units, while a full second is
        // capped at 9 instead of 15. The early return at one unit or less also keeps the division
        // below away from a zero length.
        if (!to || time <= 0.0f) return from;
        const engine::Vec3 d = to->transform().position() - from;
        const float length = glm::length(d);
        if (length <= 1.0f) return from;
        return from + d / length * std::min(time * 15.0f, length - 1.0f);
    };
    // Once a step is under way its own target decides the glide, and any walking motion is added
    // on top.
    if (processingStep) return glide(p, stepTarget.get(), seconds) + walk * seconds;
    const GameController* gc = GameController::ins;
    const engine::GameObject* pending = gc ? gc->pendingStepTarget() : nullptr;
    if (!pending || processingStepAngle) return p + walk * seconds;
    // Part of the interval may pass before the pending step starts. With 2 seconds asked and a
    // start 0.5 seconds ahead, the body walks for 0.5 and glides for 1.5. A start already past
    // clamps to 0, and one beyond the interval leaves no glide time.
    const float wait = std::clamp(static_cast<float>(gc->stepStartTime - app().time().time), 0.0f, seconds);
    return glide(p + walk * wait, pending, seconds - wait) + walk * (seconds - wait);
}

// Turns the body towards the target and advances it along its new facing, not straight at the
// target, so the path curves while the turn catches up.
void FirstPersonController::stepTravel(float dt) {
    engine::GameObject* t = stepTarget.get();
    if (!t) return;
    engine::Transform& body = transform();
    engine::Vec3 toTarget = t->transform().position() - body.position();
    float distance = glm::length(toTarget);
    // On top of the target there is no direction to normalise, so the zero vector and the present
    // rotation stand in.
    engine::Vec3 direction = distance > 0.00001f ? toTarget / distance : engine::Vec3(0.0f);
    engine::Quat look = distance > 0.00001f ? engine::lookRotation(direction) : body.rotation();
    body.setRotation(levelled(engine::slerp(body.rotation(), look, dt * 10.0f)));
    body.setPosition(body.position() + body.forward() * (dt * 15.0f));
    if (glm::length(t->transform().position() - body.position()) < 1.0f) {
        // Arrival passes control to stepTurn. stepTarget stays set because the turn still needs
        // its rotation.
        processingStep = false;
        processingStepAngle = true;
    }
}

void FirstPersonController::stepTurn(float dt) {
    engine::GameObject* t = stepTarget.get();
    if (!t) {
        // A target that has disappeared ends the turn where it stands, without the completion work
        // below.
        processingStepAngle = false;
        return;
    }
    engine::Transform& body = transform();
    body.setRotation(engine::slerp(body.rotation(), t->transform().rotation(), dt * 5.0f));
    const float bodyYaw = body.eulerAngles().y;
    const engine::Vec3 targetEuler = t->transform().eulerAngles();
    // Measured the short way round, so a target facing yaw 0 is reached from 359 as well as from 1.
    if (std::abs(engine::deltaAngle(bodyYaw, targetEuler.y)) < 2.0f) {
        processingStepAngle = false;
        // The last two degrees are snapped, so the body ends exactly on the target's pitch and yaw
        // with no roll.
        body.setEulerAngles({targetEuler.x, targetEuler.y, 0.0f});
        stepTarget.reset();
        firstRun = true;
        engine::Vec3 e = body.eulerAngles();
        // The stored look angles are taken from the snapped body, so they agree with its facing.
        // yAngle has the opposite sign to pitch: a pitch of 10 gives -10.
        startYAngle = xAngle = e.y;
        yAngle = -e.x;
        if (GameController::ins) GameController::ins->updateZombieAttackPosition(&gameObject());
    }
}

// Moves the rider one physics step, then updates footsteps, head bob and horse from the result.
// The horse comes last because it is placed from the body's new position.
void FirstPersonController::Move(float h) {
    if (dieAnimation || !bWalking) return;
    engine::CharacterMover* mover = m_CharacterMover.get();
    engine::Transform& body = transform();

    float sideways = app().input().getAxis("Horizontal");
    // Forward input is fixed at 1, so the player only steers. Full sideways input gives (1, 1),
    // normalised to about (0.71, 0.71), which keeps diagonals from being faster.
    m_Input = engine::Vec2(sideways, 1.0f);
    if (glm::dot(m_Input, m_Input) > 1.0f) m_Input = glm::normalize(m_Input);
    float speed = m_IsWalking ? m_WalkSpeed : m_RunSpeed;

    // Reloads speed the clock up; the ride slows to keep its pace on screen.
    float m = 1.0f;
    const float timeScale = app().time().timeScale;
    if (timeScale > 1.0f) {
        // A time scale of 1.3 gives a factor of 0.7, while 2 would give 0 and is held at 0.4.
        m = std::max(1.0f - (timeScale - 1.0f), 0.4f);
        speed *= m;
    }
    // Sent on every step, even when it is 1, so the horse's animation returns to normal speed
    // after a speed-up.
    if (Horse* hr = horse.get()) hr->setSpeedMultiplier(m);

    engine::Vec3 d = body.forward() * m_Input.y + body.right() * m_Input.x;
    const float x = body.position().x;
    engine::GameObject* spawn = spawnPoint.get();
    const engine::Vec3 routeForward = spawn ? spawn->transform().forward() : engine::Vec3(0.0f, 0.0f, 1.0f);
    // walkBoundary.x and walkBoundary.z are the lower and upper limits on world x. Past either
    // one, steering input no longer sets the sideways part: the rider follows the route's forward
    // and is nudged back along the body's right axis.
    if (x < walkBoundary.x)
        d = routeForward * m_Input.y + body.right() * (h * 5.0f);
    else if (x > walkBoundary.z)
        d = routeForward * m_Input.y - body.right() * (h * 5.0f);

    // Only x and z are replaced. The vertical part carries over between steps, so gravity can
    // build up during a fall.
    m_MoveDir.x = d.x * speed;
    m_MoveDir.z = d.z * speed;
    if (mover && mover->isGrounded()) {
        m_MoveDir.y = -m_StickToGroundForce;
    } else {
        m_MoveDir += engine::PhysicsWorld::of(scene()).gravity() * m_GravityMultiplier * h;
    }
    if (mover) {
        m_CollisionFlags = mover->move(m_MoveDir * h);
    } else {
        body.setPosition(body.position() + m_MoveDir * h);
        m_CollisionFlags = 0;
    }

    ProgressStepCycle(speed, h);
    UpdateCameraPosition(speed, h);

    Horse* hr = horse.get();
    if (!hr) return;
    engine::Transform& ht = hr->transform();
    // Position is read again because the move may have crossed a boundary. Inside the corridor the
    // horse eases towards the rider's heading, outside it towards the identity rotation.
    const float after = body.position().x;
    if (after >= walkBoundary.x && after <= walkBoundary.z)
        ht.setRotation(levelled(engine::nlerp(ht.rotation(), body.rotation(), h * 0.25f)));
    else
        ht.setRotation(engine::nlerp(ht.rotation(), engine::kIdentityQuat, h * 0.2f));

    float ground = 0.0f;
    if (engine::Terrain* t = terrain.get()) ground = t->sampleHeight(body.position()) + t->basePosition().y;
    engine::Vec3 p = body.position();
    ht.setPosition(engine::Vec3(p.x, ground - 0.35f, p.z) - body.forward() * 1.1f);
}

void FirstPersonController::ProgressStepCycle(float speed, float h) {
    engine::CharacterMover* mover = m_CharacterMover.get();
    const float velocity = mover ? glm::length(mover->velocity()) : 0.0f;
    if (velocity > 0.0f && (m_Input.x != 0.0f || m_Input.y != 0.0f))
        m_StepCycle += (velocity + speed * (m_IsWalking ? 1.0f : m_RunstepLenghten)) * h;
    if (!(m_StepCycle > m_NextStep)) return;
    // The next threshold counts from the present total, so any overshoot is dropped. With velocity
    // 5, walking speed 5 and an interval of 5, the cycle gains 10 a second and a step sounds about
    // every half second.
    m_NextStep = m_StepCycle + m_StepInterval;
    PlayFootStepAudio();
}

void FirstPersonController::PlayFootStepAudio() {
    engine::CharacterMover* mover = m_CharacterMover.get();
    engine::AudioSource* source = m_AudioSource.get();
    if (!mover || !mover->isGrounded() || !source) return;
    const int count = static_cast<int>(m_FootstepSounds.size());
    if (count < 2) return;
    // Slot 0 holds the clip just heard, so it is never picked twice in a row.
    const int n = app().random().range(1, count - 1);
    source->clip = m_FootstepSounds[n];
    source->playOneShot(source->clip);
    // Swaps the chosen clip into slot 0, with source->clip holding it meanwhile: from A, B, C,
    // picking C leaves C, B, A.
    m_FootstepSounds[n] = m_FootstepSounds[0];
    m_FootstepSounds[0] = source->clip;
}

void FirstPersonController::UpdateCameraPosition(float speed, float h) {
    if (!m_UseHeadBob) return;
    engine::GameObject* cam = cameraObject();
    if (!cam) return;
    engine::CharacterMover* mover = m_CharacterMover.get();
    const float velocity = mover ? glm::length(mover->velocity()) : 0.0f;
    // A velocity above zero implies a mover, since a missing one yields 0, so the second test can
    // dereference it.
    if (velocity > 0.0f && mover->isGrounded()) {
        cam->transform().setLocalPosition(
            m_HeadBob.DoHeadBob(velocity + speed * (m_IsWalking ? 1.3f : m_RunstepLenghten), h));
    } else {
        engine::Vec3 p = cam->transform().localPosition();
        // Only the height returns to its original value; the other two axes stay where the bob
        // left them.
        p.y = m_OriginalCameraPosition.y;
        cam->transform().setLocalPosition(p);
    }
}
