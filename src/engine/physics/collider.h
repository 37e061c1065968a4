#pragma once
#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class RigidBody;
class CharacterMover;

namespace physics_detail {
struct ColliderState;
}

// A shape in the scene's physics world. It is in the world while enabled and its object is active. Its
// layer is its GameObject's layer. A non-trigger collider under a rigid body (on the body's object or a
// descendant) becomes part of that body; any other collider stays where its transform puts it.
class Collider : public Component {
public:
    enum class Shape { Box, Sphere, Capsule, Terrain };

    ~Collider() override;

    Shape shape() const { return shape_; }
    bool isTrigger() const { return trigger_; }
    void setTrigger(bool trigger);
    // Offset of the shape in the object's local frame.
    Vec3 center() const { return center_; }
    void setCenter(Vec3 center);
    // The rigid body on this object or the nearest ancestor that this collider moves with, if any.
    RigidBody* attachedRigidBody() const;
    // Set for the capsule a CharacterMover owns.
    CharacterMover* mover() const { return mover_; }

    void enabled() override;
    void disabled() override;
    void parentChanged() override;

    // Engine-internal.
    physics_detail::ColliderState& detail() const { return *state_; }

protected:
    explicit Collider(Shape shape, CharacterMover* mover = nullptr);
    // The shape's parameters changed: the world rebuilds it.
    void shapeChanged();

private:
    friend class CharacterMover;
    Shape shape_;
    bool trigger_ = false;
    Vec3 center_{0.0f};
    CharacterMover* mover_ = nullptr;
    std::unique_ptr<physics_detail::ColliderState> state_;
};

class BoxCollider : public Collider {
public:
    BoxCollider() : Collider(Shape::Box) {}
    // Full edge lengths along the local axes.
    Vec3 size() const { return size_; }
    void setSize(Vec3 size);

private:
    Vec3 size_{1.0f};
};

class SphereCollider : public Collider {
public:
    SphereCollider() : Collider(Shape::Sphere) {}
    float radius() const { return radius_; }
    void setRadius(float radius);

private:
    float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
public:
    // Only a CharacterMover can make the key: its capsule is built already marked as a mover's.
    class MoverKey {
        friend class CharacterMover;
        MoverKey() = default;
    };

    CapsuleCollider() : Collider(Shape::Capsule) {}
    CapsuleCollider(MoverKey, CharacterMover& mover);

    float radius() const { return radius_; }
    void setRadius(float radius);
    // Total height along local Y, caps included; a height below twice the radius makes a sphere.
    float height() const { return height_; }
    void setHeight(float height);

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
};

// A heightfield from the Terrain on the same object; it never moves with a rigid body, and the object's
// rotation and scale do not apply to it.
class TerrainCollider : public Collider {
public:
    TerrainCollider() : Collider(Shape::Terrain) {}
    // Called by Terrain::build; picks up the new heights.
    void rebuild() { shapeChanged(); }
};

}  // namespace engine
