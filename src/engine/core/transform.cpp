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
    Mat4 m = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

Mat4 Transform::worldMatrix() const {
    Transform* p = parent();
    return p ? p->worldMatrix() * localMatrix() : localMatrix();
}

Vec3 Transform::position() const {
    Transform* p = parent();
    return p ? p->transformPoint(localPosition_) : localPosition_;
}

void Transform::setPosition(const Vec3& world) {
    Transform* p = parent();
    localPosition_ = p ? p->inverseTransformPoint(world) : world;
}

Quat Transform::rotation() const {
    Transform* p = parent();
    return p ? glm::normalize(p->rotation() * localRotation_) : localRotation_;
}

void Transform::setRotation(const Quat& world) {
    Transform* p = parent();
    localRotation_ = glm::normalize(p ? glm::inverse(p->rotation()) * world : world);
}

Vec3 Transform::lossyScale() const {
    Transform* p = parent();
    return p ? p->lossyScale() * localScale_ : localScale_;
}

Vec3 Transform::transformPoint(const Vec3& local) const { return Vec3(worldMatrix() * Vec4(local, 1.0f)); }

Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
    return Vec3(glm::inverse(worldMatrix()) * Vec4(world, 1.0f));
}

void Transform::lookAt(const Vec3& target, const Vec3& up) {
    Vec3 d = target - position();
    if (glm::length(d) < 1e-6f) return;
    setRotation(lookRotation(d, up));
}

}  // namespace engine
