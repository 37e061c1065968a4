#pragma once
// Results the physics world hands to game code: ray hits, collisions and character mover hits.
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Collider;
class RigidBody;
class CharacterMover;
class GameObject;

// What a CharacterMover touched during one move, by where the contact was.
enum CollisionFlags : unsigned { CollisionNone = 0, CollidedSides = 1, CollidedAbove = 2, CollidedBelow = 4 };

enum class ForceMode {
    Force,           // newtons, over the next step
    Impulse,         // newton-seconds, at once
    VelocityChange,  // metres per second, at once, whatever the mass
    Acceleration,    // metres per second squared, over the next step, whatever the mass
};

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
    GameObject* gameObject() const;
    RigidBody* rigidBody() const;
};

struct ContactPoint {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};  // points away from the other collider, towards the one receiving the collision
};

// Delivered to each side of a new contact; the fields describe the other side.
struct Collision {
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;
    RigidBody* rigidBody = nullptr;
    std::vector<ContactPoint> contacts;
    Vec3 relativeVelocity{0.0f};  // the other side's velocity minus this side's, just before the contact
};

struct MoverHit {
    CharacterMover* mover = nullptr;
    Collider* collider = nullptr;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    Vec3 moveDirection{0.0f};  // of the whole move, normalised
    float moveLength = 0.0f;   // of the whole move
    GameObject* gameObject() const;
    RigidBody* rigidBody() const;
};

}  // namespace engine
