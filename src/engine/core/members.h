#pragma once
// The enabled components of one kind in a scene. A component joins in its enabled() hook and leaves in
// disabled(), the way ticking works, so a system reads its members without walking the scene: a frame
// costs what the members cost, however many idle objects there are.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace engine {

// An object's place in the hierarchy as a comparable key: sibling indices from the root, each 1 up. Ordered
// by these keys, objects come the way a walk of the scene meets them.
inline std::vector<size_t> hierarchyPath(const GameObject& object) {
    std::vector<size_t> key;
    for (const GameObject* o = &object; o; o = o->parent()) key.push_back(static_cast<size_t>(o->siblingIndex()) + 1);
    std::reverse(key.begin(), key.end());
    return key;
}

template <class T>
class Members : public SceneSystem {
public:
    static Members& of(Scene& scene) {
        if (auto* m = scene.system<Members>()) return *m;
        return scene.addSystem(std::make_unique<Members>(scene));
    }
    // Joins `c` to its scene's members of this kind (nothing when it is a member already).
    static void join(T& c) { of(c.scene()).add(c); }
    static void leave(T& c) {
        if (auto* m = c.scene().template system<Members>()) m->remove(c);
    }

    explicit Members(Scene& scene) : scene_(&scene) {}

    // In no particular order; pointers hold until the member leaves.
    const std::vector<T*>& all() const { return items_; }
    size_t size() const { return items_.size(); }
    // Counts joins and leaves, so a reader can tell that what it derived from the members is stale.
    uint64_t changes() const { return changes_; }

    // Parents before children, siblings in order, a component's own order on one object: the order a walk
    // of the scene would meet them in. Sorted again only after the members or the hierarchy changed.
    const std::vector<T*>& inHierarchyOrder() {
        if (sortedDirty_ || sortedVersion_ != scene_->hierarchyVersion()) {
            sorted_ = items_;
            std::vector<std::pair<std::vector<size_t>, T*>> keyed;
            keyed.reserve(sorted_.size());
            for (T* c : sorted_) keyed.emplace_back(hierarchyKey(*c), c);
            std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            for (size_t i = 0; i < keyed.size(); ++i) sorted_[i] = keyed[i].second;
            sortedDirty_ = false;
            sortedVersion_ = scene_->hierarchyVersion();
        }
        return sorted_;
    }

private:
    void add(T& c) {
        Component& base = c;
        if (base.memberSlot_ != Component::kNoSlot) return;
        base.memberSlot_ = items_.size();
        items_.push_back(&c);
        sortedDirty_ = true;
        ++changes_;
    }
    void remove(T& c) {
        Component& base = c;
        const size_t slot = base.memberSlot_;
        if (slot == Component::kNoSlot || slot >= items_.size() || items_[slot] != &c) return;
        T* last = items_.back();
        items_[slot] = last;
        static_cast<Component*>(last)->memberSlot_ = slot;
        items_.pop_back();
        base.memberSlot_ = Component::kNoSlot;
        sortedDirty_ = true;
        ++changes_;
    }

    static std::vector<size_t> hierarchyKey(const Component& c) {
        const GameObject& owner = c.gameObject();
        const auto& comps = owner.components();
        size_t own = 0;
        while (own < comps.size() && comps[own].get() != &c) ++own;
        // [object path..., 0, component]: the 0 puts an object's own components before its children (1 up).
        std::vector<size_t> key = hierarchyPath(owner);
        key.push_back(0);
        key.push_back(own);
        return key;
    }

    Scene* scene_;
    std::vector<T*> items_;
    std::vector<T*> sorted_;
    bool sortedDirty_ = true;
    uint64_t sortedVersion_ = 0;
    uint64_t changes_ = 0;
};

}  // namespace engine
