#include "engine/physics/crowd_broadphase.h"

#include <algorithm>

namespace engine::physics_detail {

namespace {

int depthOf(const btDbvtNode* n) {
    int d = 0;
    for (; n->parent; n = n->parent) ++d;
    return d;
}

// Whether a search of one tree for a volume reaches leaf a before leaf b. Bullet's search goes down the
// second child before the first, so its leaves come in one fixed order whatever the volume.
bool reachedBefore(const btDbvtNode* a, const btDbvtNode* b) {
    int da = depthOf(a);
    int db = depthOf(b);
    for (; da > db; --da) a = a->parent;
    for (; db > da; --db) b = b->parent;
    while (a->parent != b->parent) {
        a = a->parent;
        b = b->parent;
    }
    return a->parent->childs[1] == a;
}

}  // namespace

btBroadphaseProxy* CrowdBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                                void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                                btDispatcher* dispatcher) {
    btBroadphaseProxy* proxy = btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr,
                                                             collisionFilterGroup, collisionFilterMask, dispatcher);
    if (partner_(collisionFilterGroup)) partners_.push_back(static_cast<btDbvtProxy*>(proxy));
    return proxy;
}

void CrowdBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    if (partner_(proxy->m_collisionFilterGroup)) {
        auto it = std::find(partners_.begin(), partners_.end(), proxy);
        if (it != partners_.end()) {
            *it = partners_.back();
            partners_.pop_back();
        }
    }
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void CrowdBroadphase::setAabb(btBroadphaseProxy* absProxy, const btVector3& aabbMin, const btVector3& aabbMax,
                              btDispatcher* dispatcher) {
    auto* proxy = static_cast<btDbvtProxy*>(absProxy);
    // Until the step's overlaps reach the pair count, how many there are decides how many pairs the cleanup
    // scans: count them as Bullet does.
    if (m_deferedcollide || partner_(proxy->m_collisionFilterGroup) ||
        m_newpairs < m_paircache->getNumOverlappingPairs()) {
        btDbvtBroadphase::setAabb(absProxy, aabbMin, aabbMax, dispatcher);
        return;
    }
    // Bullet's own update of the trees, without its search.
    const bool wasFixed = proxy->stage == STAGECOUNT;
    const btDbvtVolume before = proxy->leaf->volume;
    m_deferedcollide = true;
    btDbvtBroadphase::setAabb(absProxy, aabbMin, aabbMax, dispatcher);
    m_deferedcollide = false;
    // Still inside its fattened bounds: Bullet searches for nothing either.
    if (!wasFixed && !NotEqual(before, proxy->leaf->volume)) return;

    ++partnerOnlySearches_;
    const btDbvtVolume& volume = proxy->leaf->volume;
    reached_.clear();
    for (btDbvtProxy* p : partners_)
        if (Intersect(p->leaf->volume, volume)) reached_.push_back({p, p->stage == STAGECOUNT});
    if (reached_.size() > 1)
        std::sort(reached_.begin(), reached_.end(), [](const Reached& a, const Reached& b) {
            if (a.fixed != b.fixed) return a.fixed;
            return reachedBefore(a.proxy->leaf, b.proxy->leaf);
        });
    for (const Reached& r : reached_) {
        m_paircache->addOverlappingPair(r.proxy, proxy);
        ++m_newpairs;
    }
}

}  // namespace engine::physics_detail
