#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/transform.h"

namespace engine {

class Scene;

class GameObject : public Object {
public:
    GameObject(Scene& scene, std::string name);
    ~GameObject() override;

    Scene& scene() const { return *scene_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void setActive(bool active);

    GameObject* parent() const { return parent_; }
    // Moves this object under `parent` (nullptr: the scene root), at the end of its children.
    void setParent(GameObject* parent, bool keepWorld = true);
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    GameObject& childAt(size_t i) const { return *children_[i]; }
    int siblingIndex() const;
    bool isDescendantOf(const GameObject& other) const;

    // Direct child with exactly this name (active or not), or nullptr.
    GameObject* child(std::string_view name) const;
    // Descendant by a "/"-separated path of child names ("PurchaseButton/PriceText").
    GameObject* find(std::string_view path) const;
    // Path from the scene root, names joined by "/".
    std::string path() const;

    template <class T, class... Args>
    T& addComponent(Args&&... args);

    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // On this object, else the nearest ancestor.
    template <class T>
    T* getComponentInParent(bool includeInactive = false) const {
        for (const GameObject* o = this; o; o = o->parent_) {
            if (!includeInactive && !o->activeInHierarchy()) continue;
            if (T* t = o->getComponent<T>()) return t;
        }
        return nullptr;
    }
    // On this object or its subtree, in hierarchy order.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        visit(includeInactive, [&](const GameObject& o) {
            if (!found) found = o.getComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        visit(includeInactive, [&](const GameObject& o) {
            for (auto& c : o.components_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
            return true;
        });
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Room for this many children or components, for builders that know their counts: a crowd's objects
    // then get their lists in one allocation each instead of growing them.
    void reserveChildren(size_t n) { children_.reserve(n); }
    void reserveComponents(size_t n) { components_.reserve(n); }

    // Pre-order walk of this object and its subtree; `fn` returns false to stop. Inactive subtrees are
    // skipped unless includeInactive.
    template <class F>
    bool visit(bool includeInactive, F&& fn) const {
        if (!includeInactive && !activeInHierarchy()) return true;
        return visitFrom(includeInactive, fn);
    }

private:
    friend class Scene;
    template <class F>
    bool visitFrom(bool includeInactive, F& fn) const {
        if (!fn(*this)) return false;
        for (auto& c : children_) {
            if (!includeInactive && !c->activeSelf_) continue;
            if (!c->visitFrom(includeInactive, fn)) return false;
        }
        return true;
    }
    void attachComponent(std::unique_ptr<Component> c, bool ticksFrame, bool ticksPhysics);

    Scene* scene_;
    // What a frame's walks up and down the tree read, next to the transform.
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    bool activeSelf_ = true;
    bool destroying_ = false;
    Transform transform_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T, class... Args>
T& GameObject::addComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    // A class ticks only when it (or a base below Component) declares the tick itself.
    constexpr bool frame = !std::is_same_v<decltype(&T::frameTick), void (Component::*)(float)>;
    constexpr bool physics = !std::is_same_v<decltype(&T::physicsTick), void (Component::*)(float)>;
    constexpr bool starts = !std::is_same_v<decltype(&T::started), void (Component::*)()>;
    static_cast<Component&>(ref).needsStart_ = frame || physics || starts;
    attachComponent(std::move(owned), frame, physics);
    return ref;
}

template <class T>
T* Component::getComponent() const {
    return gameObject().getComponent<T>();
}

}  // namespace engine
