#pragma once
// Engine-internal: the physics world's broadphase. Only the physics sources include it.
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <vector>

namespace engine::physics_detail {

// Bullet's dbvt broadphase, made cheap for a crowd: a proxy that can pair only with a few others (a
// zombie's kinematic body or mover capsule, which pair with dynamic bodies and trigger volumes alone) is
// tested against those few when it moves, not against both trees, where it would meet every neighbour of
// the crowd only for the overlap filter to reject them.
//
// `partner` tells from a proxy's filter group whether it is one of the few. The overlap filter must reject
// every pair of two non-partners, and do nothing else for them. Given that, the pair cache sees the same
// pairs added in the same order as under btDbvtBroadphase, and cleans up the same pairs at each step:
// - a partner moving still searches both trees, and so finds the crowd;
// - a crowd proxy's partners are offered in the order Bullet's own search would reach them (the fixed
//   tree's first, each tree's leaves second child first);
// - Bullet scans every pair for removal once the step's overlaps found reach the number of pairs; a crowd
//   proxy only takes the short way once that count is reached, before that it searches as Bullet does.
class CrowdBroadphase : public btDbvtBroadphase {
public:
    using PartnerTest = bool (*)(int filterGroup);
    explicit CrowdBroadphase(PartnerTest partner) : partner_(partner) {}

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int collisionFilterGroup, int collisionFilterMask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;

    // The proxies that every crowd proxy is tested against.
    const std::vector<btDbvtProxy*>& partners() const { return partners_; }
    // How many moves of crowd proxies were tested against the partners alone.
    long partnerOnlySearches() const { return partnerOnlySearches_; }

private:
    struct Reached {
        btDbvtProxy* proxy;
        bool fixed;  // in the fixed tree, searched first
    };
    PartnerTest partner_;
    std::vector<btDbvtProxy*> partners_;
    std::vector<Reached> reached_;  // scratch, kept for its capacity
    long partnerOnlySearches_ = 0;
};

}  // namespace engine::physics_detail
