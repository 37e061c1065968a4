#pragma once
#include "engine/core/math.h"

namespace engine {

class GameObject;

// Placement of a game object relative to its parent. The world placement is worked out when asked for and
// kept until this transform or one of its parents changes.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}

    GameObject& gameObject() const { return *owner_; }
    Transform* parent() const;
    // Re-parents; with keepWorld the world placement stays as it was.
    void setParent(Transform* parent, bool keepWorld = true);

    const Vec3& localPosition() const { return localPosition_; }
    void setLocalPosition(const Vec3& p) {
        localPosition_ = p;
        markDirty();
    }
    const Quat& localRotation() const { return localRotation_; }
    void setLocalRotation(const Quat& q) {
        localRotation_ = glm::normalize(q);
        markDirty();
    }
    const Vec3& localScale() const { return localScale_; }
    void setLocalScale(const Vec3& s) {
        localScale_ = s;
        markDirty();
    }
    // All three at once, as the three setters in turn would leave them, marking the subtree dirty once.
    void setLocalPose(const Vec3& p, const Quat& q, const Vec3& s) {
        localPosition_ = p;
        localRotation_ = glm::normalize(q);
        localScale_ = s;
        markDirty();
    }
    Vec3 localEulerAngles() const { return quatToEuler(localRotation_); }
    void setLocalEulerAngles(const Vec3& e) {
        localRotation_ = eulerToQuat(e);
        markDirty();
    }

    Vec3 position() const { return world().position; }
    void setPosition(const Vec3& world);
    Quat rotation() const { return world().rotation; }
    void setRotation(const Quat& world);
    Vec3 eulerAngles() const { return quatToEuler(rotation()); }
    void setEulerAngles(const Vec3& e) { setRotation(eulerToQuat(e)); }
    void setPositionAndRotation(const Vec3& p, const Quat& q) {
        setPosition(p);
        setRotation(q);
    }
    Vec3 lossyScale() const;

    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

    Mat4 localMatrix() const;
    const Mat4& worldMatrix() const { return world().matrix; }
    Vec3 transformPoint(const Vec3& local) const;
    Vec3 inverseTransformPoint(const Vec3& world) const;
    Vec3 transformDirection(const Vec3& local) const { return rotation() * local; }
    Vec3 inverseTransformDirection(const Vec3& world) const { return glm::inverse(rotation()) * world; }

    void translate(const Vec3& worldDelta) { setPosition(position() + worldDelta); }
    // Rotates by euler angles about the local axes.
    void rotate(const Vec3& eulerDegrees) { setLocalRotation(localRotation_ * eulerToQuat(eulerDegrees)); }
    void lookAt(const Vec3& worldTarget, const Vec3& up = Vec3(0, 1, 0));

    // The world placement of this transform and everything under it is out of date.
    void markDirty();
    // Whether the world placement is worked out already, so reading it costs nothing.
    bool worldKnown() const { return !dirty_; }
    // Asks for the memory a read of the world placement touches (the flags through the matrix), for a loop
    // that will reach this transform a few steps later.
    void prefetchWorld() const {
        const char* at = reinterpret_cast<const char*>(this);
        const char* end = reinterpret_cast<const char*>(&world_.matrix + 1);
        for (; at < end; at += 64) __builtin_prefetch(at);
        __builtin_prefetch(end - 1);
    }

private:
    // The pose first, then the matrix, the inverse last: most readers want the first two.
    struct World {
        Vec3 position{0.0f};
        Quat rotation{kIdentityQuat};
        Vec3 scale{1.0f};
        Mat4 matrix{1.0f};
        Mat4 inverse{1.0f};
    };
    const World& world() const {
        if (dirty_) refresh();
        return world_;
    }
    void refresh() const;

    GameObject* owner_;
    // A dirty transform's children are all dirty too, so marking stops at the first one that already is.
    mutable bool dirty_ = true;
    mutable bool inverseDirty_ = true;
    Vec3 localPosition_{0.0f};
    Quat localRotation_{kIdentityQuat};
    Vec3 localScale_{1.0f};
    mutable World world_;
};

}  // namespace engine
