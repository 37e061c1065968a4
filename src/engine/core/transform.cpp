/*
 * Works out world placements on demand from local poses and the parent chain. Setters change local
 * values and mark the subtree dirty; the next world read runs refresh, which climbs to the nearest
 * ancestor that is up to date. World setters convert into the parent's space and go through the
 * local setters.
 */
#include "engine/core/transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_object.h"

namespace engine {

Transform* Transform::parent() const {
    GameObject* p = owner_->parent();
    return p ? &p->transform() : nullptr;
}

void Transform::setParent(Transform* parent, bool keepWorld) {
    owner_->setParent(parent ? &parent->gameObject() : nullptr, keepWorld);
}

Mat4 Transform::localMatrix() const {
    // Scale acts first, then rotation, then translation: with scale 2, no rotation and position
    // (5,0,0), the point (1,0,0) lands at (7,0,0).
    Mat4 m = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

void Transform::markDirty() {
    if (dirty_) return;
    dirty_ = inverseDirty_ = true;
    for (const auto& child : owner_->children()) child->transform().markDirty();
}

void Transform::refresh() const {
    if (const Transform* p = parent()) {
        // This read refreshes the parent first, so a clean transform never sits under a dirty one,
        // which markDirty's early return relies on.
        const World& pw = p->world();
        world_.matrix = pw.matrix * localMatrix();
        world_.position = Vec3(pw.matrix * Vec4(localPosition_, 1.0f));
        world_.rotation = glm::normalize(pw.rotation * localRotation_);
        world_.scale = pw.scale * localScale_;
    } else {
        world_.matrix = localMatrix();
        world_.position = localPosition_;
        world_.rotation = localRotation_;
        world_.scale = localScale_;
    }
    dirty_ = false;
    inverseDirty_ = true;
}

void Transform::setPosition(const Vec3& world) {
    Transform* p = parent();
    setLocalPosition(p ? p->inverseTransformPoint(world) : world);
}

void Transform::setRotation(const Quat& world) {
    Transform* p = parent();
    // World rotation is parent times local, so the parent's inverse goes on the left.
    setLocalRotation(p ? glm::inverse(p->rotation()) * world : world);
}

Vec3 Transform::lossyScale() const { return world().scale; }

Vec3 Transform::transformPoint(const Vec3& local) const { return Vec3(worldMatrix() * Vec4(local, 1.0f)); }

Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
    // Must precede the flag test, since a refresh marks the inverse stale.
    const World& w = this->world();
    if (inverseDirty_) {
        world_.inverse = glm::inverse(w.matrix);
        inverseDirty_ = false;
    }
    return Vec3(world_.inverse * Vec4(world, 1.0f));
}

void Transform::lookAt(const Vec3& target, const Vec3& up) {
    Vec3 d = target - position();
    if (glm::length(d) < 1e-6f) return;
    setRotation(lookRotation(d, up));
}

}  // namespace engine
