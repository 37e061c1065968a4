/*
 * Maintains a tree of scene objects in which the parent, or the scene for a root, owns each node
 * through a unique_ptr, while parent_ is a plain back pointer. Reparenting, activation and
 * component attachment change the local state first and then tell the scene, so it reacts to the
 * finished state. Lookups go down the child lists, and path and ancestry queries go up the parent
 * links.
 */
#include "engine/core/game_object.h"

#include <algorithm>

#include "engine/core/scene.h"

namespace engine {

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), transform_(*this), name_(std::move(name)) {
    ++scene.objectCount_;
}

// Implicit member teardown runs in reverse declaration order and would destroy components_ and
// transform_ before children_.
GameObject::~GameObject() {
    // Children and components go first, so nothing outlives the object it hangs on.
    children_.clear();
    components_.clear();
    --scene_->objectCount_;
}

void GameObject::setLayer(int layer) { layer_ = std::clamp(layer, 0, 31); }

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_) return false;
    return true;
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (!destroying_) scene_->refreshActivation(*this);
}

int GameObject::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : scene_->roots_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

bool GameObject::isDescendantOf(const GameObject& other) const {
    for (const GameObject* o = parent_; o; o = o->parent_)
        if (o == &other) return true;
    return false;
}

void GameObject::setParent(GameObject* newParent, bool keepWorld) {
    if (newParent == parent_) return;
    if (newParent == this || (newParent && newParent->isDescendantOf(*this))) return;  // would make a cycle
    // World values depend on the ancestors, so they are read before the links change.
    Vec3 worldPos = transform_.position();
    Quat worldRot = transform_.rotation();
    Vec3 worldScale = transform_.lossyScale();
    bool wasActive = activeInHierarchy();

    auto& from = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == this; });
    // Ownership moves out of the list first; erasing a filled unique_ptr would destroy this object
    // in the middle of the call.
    std::unique_ptr<GameObject> self = std::move(*it);
    from.erase(it);
    parent_ = newParent;
    (newParent ? newParent->children_ : scene_->roots_).push_back(std::move(self));
    // Members compares this counter to decide whether its hierarchy order must be sorted again.
    ++scene_->hierarchyVersion_;
    transform_.markDirty();

    if (keepWorld) {
        transform_.setPosition(worldPos);
        transform_.setRotation(worldRot);
        // World scale 6 under a parent scale of 2 gives local 3. An axis where the parent scale is
        // 0 keeps the world value, which avoids a division by zero.
        Vec3 ps = newParent ? newParent->transform_.lossyScale() : Vec3(1.0f);
        transform_.setLocalScale(Vec3(ps.x != 0 ? worldScale.x / ps.x : worldScale.x,
                                      ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                                      ps.z != 0 ? worldScale.z / ps.z : worldScale.z));
    }
    // By index: a hook may add a component.
    for (size_t i = 0; i < components_.size(); ++i)
        if (Component* c = components_[i].get(); !c->destroying_) c->parentChanged();
    // Moving between an active and an inactive parent changes the effective state although
    // activeSelf_ stays the same.
    if (wasActive != activeInHierarchy() && !destroying_) scene_->refreshActivation(*this);
}

GameObject* GameObject::child(std::string_view name) const {
    for (auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

GameObject* GameObject::find(std::string_view path) const {
    const GameObject* cur = this;
    while (cur && !path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        // Empty parts stay on the current object, so "/a//b" finds the same object as "a/b", and
        // an empty path returns this object.
        cur = part.empty() ? cur : cur->child(part);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(cur);
}

std::string GameObject::path() const {
    std::string p = name_;
    for (const GameObject* o = parent_; o; o = o->parent_) p = o->name_ + "/" + p;
    return p;
}

void GameObject::attachComponent(std::unique_ptr<Component> c, bool ticksFrame, bool ticksPhysics) {
    c->owner_ = this;
    Component& ref = *c;
    components_.push_back(std::move(c));
    scene_->componentAttached(ref, ticksFrame, ticksPhysics);
}

}  // namespace engine
