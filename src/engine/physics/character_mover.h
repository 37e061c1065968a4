#pragma once
#include <memory>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_types.h"

class btCapsuleShape;

namespace engine {

// An upright capsule moved by sweep tests rather than by forces: it slides along walls, climbs steps up to
// stepOffset, treats slopes steeper than slopeLimit as walls and keeps skinWidth off every surface.
// Colliders in its own object's subtree never block it. It adds its capsule as a CapsuleCollider on its
// object, so rays hit it and it enters triggers; disabling that collider lets everything pass through it
// while the mover itself still collides with the world.
class CharacterMover : public Component {
public:
    CharacterMover();
    ~CharacterMover() override;

    // In the object's local frame (scaled like a CapsuleCollider); the fields may be changed at any time.
    float radius = 0.5f;
    float height = 2.0f;      // total, caps included
    float stepOffset = 0.3f;  // metres
    float slopeLimit = 45.0f; // degrees from horizontal
    float skinWidth = 0.08f;  // metres
    Vec3 center{0.0f, 1.0f, 0.0f};

    // Moves by `motion` (world metres) and returns the CollisionFlags of this move. Calls moverHit on every
    // component of this object once for each collider touched during the move.
    unsigned move(Vec3 motion);
    bool isGrounded() const { return (flags_ & CollidedBelow) != 0; }
    // Actual displacement of the last move over the time step it was made in.
    Vec3 velocity() const { return velocity_; }
    unsigned collisionFlags() const { return flags_; }

    CapsuleCollider& collider();

    void created() override;
    void destroyed() override;

    // Engine-internal: keeps the capsule collider's size with the fields above.
    void syncCollider();

private:
    struct Impl;
    // The steps of a move: the motion made sane, the sweep shape for the object's scale, the velocity the
    // displacement gives, and the moverHit calls.
    Vec3 checkedMotion(Vec3 motion);
    const btCapsuleShape& fitShape(Vec3 scale);
    Vec3 velocityOver(Vec3 moved) const;
    void deliverHits(Vec3 motion);

    std::unique_ptr<Impl> impl_;
    Ref<CapsuleCollider> capsule_;
    Vec3 velocity_{0.0f};
    unsigned flags_ = CollisionNone;
};

}  // namespace engine
