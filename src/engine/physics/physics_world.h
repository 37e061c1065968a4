#pragma once
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/physics/physics_types.h"

namespace engine {

// The one physics world of a scene. Colliders and rigid bodies join it while they are enabled and their
// object is active; it steps after every component's physicsTick.
//
// Trigger entries need a rigid body (kinematic counts) or a CharacterMover on at least one side, so static
// triggers never report the static scenery they were placed in. Collision entries need a dynamic body on at
// least one side.
class PhysicsWorld : public SceneSystem {
public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Created on first use.
    static PhysicsWorld& of(Scene& scene);

    Scene& scene() const { return *scene_; }

    Vec3 gravity() const;
    void setGravity(Vec3 gravity);

    // Symmetric 32x32 matrix over GameObject layers; every pair collides until told otherwise.
    void setLayerCollision(int a, int b, bool collide);
    bool layersCollide(int a, int b) const;

    // Nearest hit along the ray within maxDistance, on a layer in layerMask (bit 1u << layer).
    bool raycast(Vec3 origin, Vec3 direction, float maxDistance, unsigned layerMask, RaycastHit& hit,
                 bool hitTriggers = false) const;
    // Every collider the ray crosses, in the order the query finds them (not sorted by distance).
    std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 direction, float maxDistance, unsigned layerMask,
                                       bool hitTriggers = false) const;

    // Pushes transforms moved by game code into the world now rather than at the next step (after a
    // teleport that a raycast in the same frame must see).
    void syncTransforms();

    // Pushes moved transforms, steps once, writes dynamic bodies back, then delivers trigger entries and
    // collision entries.
    void physicsStep(float h) override;

    // Engine-internal state, defined where Bullet is included.
    struct Impl;
    Impl& impl() { return *impl_; }
    const Impl& impl() const { return *impl_; }

private:
    Scene* scene_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
