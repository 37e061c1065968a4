/*
 * Checks and stores collider parameters and passes real changes on to the physics world. enabled()
 * hands the collider to its scene's world; after that state_->world decides whether a change, a
 * new parent or a removal is forwarded. While that pointer is null, setters only store the value.
 * Each setter writes its field before calling shapeChanged(), so the world finds the new value
 * when told.
 */
#include "engine/physics/collider.h"

#include <atomic>
#include <cmath>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/bullet_detail.h"

namespace engine {

using namespace physics_detail;

namespace {

std::atomic<uint32_t> gNextColliderId{1};

constexpr float kMinSize = 0.001f;

// Finite and positive, or the previous value with an error naming the object.
float checkedLength(float value, float previous, const Component& c, const char* what) {
    if (std::isfinite(value) && value > 0.0f) return value;
    log::error(std::string(what) + " on '" + c.gameObject().name() + "' must be positive, got " +
               std::to_string(value) + (std::isfinite(value) && value != 0.0f ? "; using its size" : "; unchanged"));
    // A negative length keeps its magnitude: -2 gives 2, and -0.0001 is raised to kMinSize. Zero,
    // NaN and infinities fall through to the previous value.
    if (std::isfinite(value) && value < 0.0f) return std::max(-value, kMinSize);
    return previous;
}

}  // namespace

Collider::Collider(Shape shape, CharacterMover* mover)
    : shape_(shape), mover_(mover), state_(std::make_unique<ColliderState>()) {
    state_->id = gNextColliderId++;
}

Collider::~Collider() {
    // The derived part is already destroyed here, so removal can use only what Collider itself
    // holds, and it must come before state_ goes.
    if (PhysicsWorld* w = state_->world) w->impl().removeCollider(*this);
}

void Collider::enabled() { PhysicsWorld::of(scene()).impl().addCollider(*this); }

void Collider::disabled() {
    if (PhysicsWorld* w = state_->world) w->impl().removeCollider(*this);
}

void Collider::parentChanged() {
    if (PhysicsWorld* w = state_->world) w->impl().colliderReparented(*this);
}

void Collider::shapeChanged() {
    if (PhysicsWorld* w = state_->world) w->impl().colliderChanged(*this);
}

void Collider::setTrigger(bool trigger) {
    if (trigger_ == trigger) return;
    trigger_ = trigger;
    shapeChanged();
}

void Collider::setCenter(Vec3 center) {
    if (!isFinite(center)) {
        log::error("Collider center on '" + gameObject().name() + "' is not finite; unchanged");
        return;
    }
    if (center_ == center) return;
    center_ = center;
    shapeChanged();
}

RigidBody* Collider::attachedRigidBody() const {
    if (state_->world) return state_->body;
    // Not in a world: the body it would move with.
    if (shape_ == Shape::Terrain) return nullptr;
    // Starts at the collider's own object; a disabled body is passed over in favour of an enabled
    // one further up.
    for (const GameObject* o = &gameObject(); o; o = o->parent())
        if (auto* rb = o->getComponent<RigidBody>(); rb && rb->isEnabled()) return rb;
    return nullptr;
}

void BoxCollider::setSize(Vec3 size) {
    // Axes are checked separately: (2, 0, -3) on the default size gives (2, 1, 3).
    Vec3 s(checkedLength(size.x, size_.x, *this, "BoxCollider size x"),
           checkedLength(size.y, size_.y, *this, "BoxCollider size y"),
           checkedLength(size.z, size_.z, *this, "BoxCollider size z"));
    if (s == size_) return;
    size_ = s;
    shapeChanged();
}

void SphereCollider::setRadius(float radius) {
    float r = checkedLength(radius, radius_, *this, "SphereCollider radius");
    if (r == radius_) return;
    radius_ = r;
    shapeChanged();
}

CapsuleCollider::CapsuleCollider(MoverKey, CharacterMover& mover) : Collider(Shape::Capsule, &mover) {}

void CapsuleCollider::setRadius(float radius) {
    float r = checkedLength(radius, radius_, *this, "CapsuleCollider radius");
    // CharacterMover sets its capsule's size again on every move; without this test each move
    // would trigger a rebuild.
    if (r == radius_) return;
    radius_ = r;
    shapeChanged();
}

void CapsuleCollider::setHeight(float height) {
    float h = checkedLength(height, height_, *this, "CapsuleCollider height");
    if (h == height_) return;
    height_ = h;
    shapeChanged();
}

}  // namespace engine
