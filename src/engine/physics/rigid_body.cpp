/*
 * Wraps a Bullet rigid body as a component whose settings and Bullet objects sit together in one
 * state block that exists from construction. Enabling adds the body to its scene's physics world;
 * disabling or destruction takes it out. Settings such as mass, drag and the kinematic flag are
 * stored first and then announced to the world, if there is one, while velocities and forces go
 * straight to the Bullet body and wake it.
 */
#include "engine/physics/rigid_body.h"

#include <cmath>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/bullet_detail.h"

namespace engine {

using namespace physics_detail;

namespace {

// Keeps NaN and infinity out of Bullet, where one bad component would spread through velocity into
// position. The caller must return on false.
bool finiteOrLog(Vec3 v, const RigidBody& b, const char* what) {
    if (isFinite(v)) return true;
    log::error(std::string("RigidBody::") + what + " on '" + b.gameObject().name() + "': not finite; ignored");
    return false;
}

}  // namespace

// The compound is made before the body because the body keeps a raw pointer to it. The null
// argument means no motion state, so Bullet does not push transforms out by itself.
RigidBody::RigidBody() : state_(std::make_unique<BodyState>()) {
    BodyState& s = *state_;
    s.compound = std::make_unique<BodyCompound>();
    btRigidBody::btRigidBodyConstructionInfo info(s.mass, nullptr, s.compound.get(), btVector3(0.1f, 0.1f, 0.1f));
    s.body = std::make_unique<BodyObject>(info);
    s.body->setUserIndex(kBody);
    // Lets code holding only the Bullet object get back to this component; the user index marks
    // what kind of pointer it is.
    s.body->setUserPointer(this);
}

// Runs while state_ is still alive, so the world can drop the body before its memory goes.
RigidBody::~RigidBody() {
    if (PhysicsWorld* w = state_->world) w->impl().removeBody(*this);
}

void RigidBody::enabled() { PhysicsWorld::of(scene()).impl().addBody(*this); }

void RigidBody::disabled() {
    if (PhysicsWorld* w = state_->world) w->impl().removeBody(*this);
}

namespace {
// Does nothing without a world; the setter has already stored the new value in the state by then.
void changed(RigidBody& b) {
    if (PhysicsWorld* w = b.detail().world) w->impl().bodyChanged(b);
}
}  // namespace

float RigidBody::mass() const { return state_->mass; }

void RigidBody::setMass(float mass) {
    // Zero is refused too, since Bullet treats zero mass as a static body.
    if (!(std::isfinite(mass) && mass > 0.0f)) {
        log::error("RigidBody mass on '" + gameObject().name() + "' must be positive, got " + std::to_string(mass) +
                   "; unchanged");
        return;
    }
    if (mass == state_->mass) return;
    state_->mass = mass;
    changed(*this);
}

Vec3 RigidBody::velocity() const { return toVec(state_->body->getLinearVelocity()); }

void RigidBody::setVelocity(Vec3 v) {
    if (!finiteOrLog(v, *this, "setVelocity")) return;
    state_->body->setLinearVelocity(toBt(v));
    // A sleeping body is not integrated, so without this the new velocity would have no effect
    // until something else woke it.
    state_->body->activate(true);
}

Vec3 RigidBody::angularVelocity() const { return toVec(state_->body->getAngularVelocity()); }

void RigidBody::setAngularVelocity(Vec3 v) {
    if (!finiteOrLog(v, *this, "setAngularVelocity")) return;
    state_->body->setAngularVelocity(toBt(v));
    state_->body->activate(true);
}

bool RigidBody::isKinematic() const { return state_->kinematic; }

void RigidBody::setKinematic(bool kinematic) {
    if (state_->kinematic == kinematic) return;
    state_->kinematic = kinematic;
    // Stops leftover motion, so a body later switched back to dynamic does not resume its old
    // speed.
    if (kinematic) {
        state_->body->setLinearVelocity(btVector3(0, 0, 0));
        state_->body->setAngularVelocity(btVector3(0, 0, 0));
    }
    changed(*this);
}

bool RigidBody::useGravity() const { return state_->useGravity; }

void RigidBody::setUseGravity(bool use) {
    if (state_->useGravity == use) return;
    state_->useGravity = use;
    changed(*this);
}

float RigidBody::drag() const { return state_->drag; }
float RigidBody::angularDrag() const { return state_->angularDrag; }

void RigidBody::setDrag(float drag) {
    if (!(std::isfinite(drag) && drag >= 0.0f)) {
        log::error("RigidBody drag on '" + gameObject().name() + "' must be zero or more; unchanged");
        return;
    }
    state_->drag = drag;
    changed(*this);
}

void RigidBody::setAngularDrag(float drag) {
    if (!(std::isfinite(drag) && drag >= 0.0f)) {
        log::error("RigidBody angular drag on '" + gameObject().name() + "' must be zero or more; unchanged");
        return;
    }
    state_->angularDrag = drag;
    changed(*this);
}

// Kinematic bodies ignore the call silently, before the finite check can log. Force and
// Acceleration accumulate until a step consumes them; Impulse and VelocityChange alter velocity at
// once.
void RigidBody::addForce(Vec3 f, ForceMode mode) {
    if (state_->kinematic || !finiteOrLog(f, *this, "addForce")) return;
    btRigidBody& b = *state_->body;
    switch (mode) {
    case ForceMode::Force: b.applyCentralForce(toBt(f)); break;
    case ForceMode::Impulse: b.applyCentralImpulse(toBt(f)); break;
    case ForceMode::VelocityChange: b.setLinearVelocity(b.getLinearVelocity() + toBt(f)); break;
    // Multiplying by mass cancels Bullet's division: at mass 2, an acceleration of 3 becomes force
    // 6, which yields 3 again.
    case ForceMode::Acceleration: b.applyCentralForce(toBt(f * state_->mass)); break;
    }
    b.activate(true);
}

void RigidBody::addForceAtPosition(Vec3 f, Vec3 worldPoint, ForceMode mode) {
    if (state_->kinematic || !finiteOrLog(f, *this, "addForceAtPosition") ||
        !finiteOrLog(worldPoint, *this, "addForceAtPosition"))
        return;
    btRigidBody& b = *state_->body;
    // Bullet wants a world-space offset from the centre of mass, not a point. With offset (0,2,0),
    // force (3,0,0) gives torque (0,0,-6).
    btVector3 rel = toBt(worldPoint) - b.getCenterOfMassPosition();
    switch (mode) {
    case ForceMode::Force: b.applyForce(toBt(f), rel); break;
    case ForceMode::Impulse: b.applyImpulse(toBt(f), rel); break;
    // The mass factor makes the linear change equal f; the spin gained still depends on the
    // inertia.
    case ForceMode::VelocityChange: b.applyImpulse(toBt(f * state_->mass), rel); break;
    case ForceMode::Acceleration: b.applyForce(toBt(f * state_->mass), rel); break;
    }
    b.activate(true);
}

void RigidBody::addTorque(Vec3 t, ForceMode mode) {
    if (state_->kinematic || !finiteOrLog(t, *this, "addTorque")) return;
    btRigidBody& b = *state_->body;
    switch (mode) {
    case ForceMode::Force: b.applyTorque(toBt(t)); break;
    case ForceMode::Impulse: b.applyTorqueImpulse(toBt(t)); break;
    case ForceMode::VelocityChange: b.setAngularVelocity(b.getAngularVelocity() + toBt(t)); break;
    case ForceMode::Acceleration: {
        // Angular acceleration whatever the inertia: torque = I * alpha.
        btMatrix3x3 inertia = b.getInvInertiaTensorWorld().inverse();
        b.applyTorque(inertia * toBt(t));
        break;
    }
    }
    b.activate(true);
}

void RigidBody::setContinuousCollision(bool on) {
    if (state_->ccd == on) return;
    state_->ccd = on;
    changed(*this);
}

bool RigidBody::continuousCollision() const { return state_->ccd; }

Vec3 RigidBody::worldCenterOfMass() const { return toVec(state_->body->getCenterOfMassPosition()); }

// True only once Bullet has put the body to sleep; one merely waiting to be deactivated still
// counts as awake.
bool RigidBody::isSleeping() const { return state_->body->getActivationState() == ISLAND_SLEEPING; }

void RigidBody::wakeUp() { state_->body->activate(true); }

}  // namespace engine
