#pragma once
#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/physics_types.h"

namespace engine {

namespace physics_detail {
struct BodyState;
}

// Moves its object by simulation. Its shape is every enabled non-trigger collider on its object and on
// descendants that have no nearer rigid body; its centre of mass is their volume-weighted centre.
// A kinematic body is moved by its transform and pushes dynamic bodies out of the way.
class RigidBody : public Component {
public:
    RigidBody();
    ~RigidBody() override;

    float mass() const;
    void setMass(float mass);
    // Of the centre of mass, metres per second.
    Vec3 velocity() const;
    void setVelocity(Vec3 velocity);
    // Radians per second about the world axes.
    Vec3 angularVelocity() const;
    void setAngularVelocity(Vec3 velocity);
    bool isKinematic() const;
    void setKinematic(bool kinematic);
    bool useGravity() const;
    void setUseGravity(bool use);
    // Per-second slowing, as a fraction of speed lost per second at small values.
    float drag() const;
    void setDrag(float drag);
    float angularDrag() const;
    void setAngularDrag(float drag);

    void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
    void addTorque(Vec3 torque, ForceMode mode = ForceMode::Force);

    // Swept tests for fast small bodies (bullets): they stop at thin walls instead of tunnelling. Bullet
    // sweeps only single-shape bodies: one collider, unrotated relative to the body's object.
    void setContinuousCollision(bool on);
    bool continuousCollision() const;

    Vec3 worldCenterOfMass() const;
    bool isSleeping() const;
    void wakeUp();

    void enabled() override;
    void disabled() override;

    // Engine-internal.
    physics_detail::BodyState& detail() const { return *state_; }

private:
    std::unique_ptr<physics_detail::BodyState> state_;
};

}  // namespace engine
