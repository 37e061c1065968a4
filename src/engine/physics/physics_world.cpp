/*
 * Couples the engine's colliders and rigid bodies to one Bullet world and reports new contacts
 * back to components. A solid collider below a body becomes a part of that body's shape; triggers,
 * mover capsules and colliders without a body become loose Bullet objects, queued until the next
 * step or ray needs them. A step pushes game transforms into Bullet, simulates, writes dynamic
 * bodies back, compares the touching pairs with those of the previous step and then calls the
 * handlers. The lists of colliders, their watch flags, a body's parts and its compound's children
 * are matched by index, so code that changes one has to change its counterpart. Layer rules are
 * applied twice, for whole objects and for single parts, because one body may span several layers.
 */
#include "engine/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/bullet_detail.h"
#include "engine/physics/bullet_memory.h"
#include "engine/physics/terrain.h"

namespace engine {

using namespace physics_detail;

namespace {

// Objects are added with this mask throughout, since the overlap callback installed on the pair
// cache decides about pairs in place of Bullet's own test of group against mask.
constexpr int kAllFilter = btBroadphaseProxy::AllFilter;
// A loose collider that has not moved for this many steps turns static, so sleeping bodies resting on it
// are left alone.
constexpr int kIdleStepsToSleep = 2;
// Contacts closer than this count as touching for collision entries (Bullet keeps points a little apart).
constexpr float kTouchSlop = 0.01f;
// Caps a ray so that an infinite maximum distance still gives a finite end point.
constexpr float kMaxRayDistance = 100000.0f;
// Lower bound for half extents and radii, so a zero size or zero scale still gives a shape with
// some volume.
constexpr float kMinExtent = 0.001f;
// Contact manifolds and pair algorithms Bullet keeps ready in its pools.
constexpr int kPoolSize = 256;

// The layer has to be 0..31: shifting a 32-bit value by more is undefined. Layer 3 gives the mask
// 8.
unsigned layerBit(const Collider& c) { return 1u << static_cast<unsigned>(c.gameObject().layer()); }

// Child shapes of bodies on layers that must not meet are kept apart below the object-level filter.
bool childShapesMayCollide(const btCollisionShape* s0, const btCollisionShape* s1) {
    // buildShape stores the collider in its shape's user pointer. A shape without one, such as a
    // body's compound, lets the test go on to its children.
    auto* c0 = static_cast<const Collider*>(s0->getUserPointer());
    auto* c1 = static_cast<const Collider*>(s1->getUserPointer());
    if (!c0 || !c1) return true;
    // Bullet's child callbacks are plain global functions, so the world has to be found through
    // the collider. Without a world there is no layer matrix to ask, and the pair is let through.
    PhysicsWorld* w = c0->detail().world;
    return !w || w->layersCollide(c0->gameObject().layer(), c1->gameObject().layer());
}

// Asks the pair rules again for pairs the broadphase already holds. A pair lives on while its
// bounds overlap, so a layer or trigger change made meanwhile has to be noticed here.
class Dispatcher : public btCollisionDispatcher {
public:
    Dispatcher(btCollisionConfiguration* config, const PhysicsWorld::Impl& impl)
        : btCollisionDispatcher(config), impl_(impl) {}
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        if (!a->isActive() && !b->isActive()) return false;
        return impl_.pairAllowed(a, b);
    }

private:
    const PhysicsWorld::Impl& impl_;
};

// How an object takes part in pairs, read from its components.
PairTraits traitsFrom(const btCollisionObject* o) {
    PairTraits t;
    if (o->getUserIndex() == kLooseCollider) {
        auto* c = static_cast<const Collider*>(o->getUserPointer());
        // A trigger or mover capsule under a body stays a loose object but names that body, so
        // pairAllowed can reject it against the body's own parts.
        t.body = c->detail().body;
        t.trigger = c->isTrigger();
        t.moverCapsule = c->mover() != nullptr;
        t.moving = t.body != nullptr || t.moverCapsule;
        t.layers = layerBit(*c);
    } else if (o->getUserIndex() == kBody) {
        auto* b = static_cast<const RigidBody*>(o->getUserPointer());
        t.body = b;
        t.moving = true;
        t.dynamic = !b->detail().kinematic;
        // The union of the parts' layers: the body may meet another object if one of its parts
        // may. Which parts really do is settled by childShapesMayCollide and again in findEntries.
        for (const Collider* c : b->detail().colliders) t.layers |= layerBit(*c);
        // A body without colliders has no part to take a layer from and uses its own object's.
        if (!t.layers) t.layers = 1u << static_cast<unsigned>(b->gameObject().layer());
    } else {
        t.layers = ~0u;
    }
    return t;
}

// Used in two rounds: mayPass on a whole object before Bullet tests its shape, passes on the one
// collider that was hit.
struct RayFilter {
    unsigned mask;
    bool triggers;
    bool passes(const Collider* c) const {
        return c && (mask & layerBit(*c)) != 0 && (triggers || !c->isTrigger());
    }
    // A body is let through if one of its colliders passes, so the ray may still strike a part
    // that does not. The result callbacks therefore have to test the hit collider again.
    bool mayPass(const btCollisionObject* o) const {
        if (o->getUserIndex() == kLooseCollider) return passes(static_cast<const Collider*>(o->getUserPointer()));
        if (o->getUserIndex() == kBody) {
            for (const Collider* c : static_cast<const RigidBody*>(o->getUserPointer())->detail().colliders)
                if (passes(c)) return true;
        }
        return false;
    }
};

// For a compound Bullet puts the child's index in the triangle index. For a terrain it is a real
// triangle, which does no harm because colliderOf ignores the index of a loose collider. Without
// shape info the result is -1.
int childIndexOf(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }

// Bullet's predictive contacts (bodies with continuous collision) carry no child index. The child of a
// compound whose bounds' surface lies nearest the contact point is the one touched; without this every
// such contact went to the first child (a bullet striking a zombie's head counted on its torso).
int childAt(const btCollisionObject* o, int childIndex, const btVector3& point) {
    const btCollisionShape* shape = o->getCollisionShape();
    // A known index is kept, and a shape that is no compound has no children to choose from.
    if (childIndex >= 0 || !shape || !shape->isCompound()) return childIndex;
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    int best = -1;
    btScalar bestGap = BT_LARGE_FLOAT;
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
        btVector3 lo, hi;
        compound->getChildShape(i)->getAabb(o->getWorldTransform() * compound->getChildTransform(i), lo, hi);
        // gap sums the squared distances outside the bounds, depth is the distance to the nearest
        // face from inside. For bounds 0..2 on each axis, the point (1, 1, 3) has gap 1 and so d =
        // 1, while (1, 1, 1.5) has gap 0 and depth 0.5.
        btScalar gap = 0;
        btScalar depth = BT_LARGE_FLOAT;
        for (int a = 0; a < 3; ++a) {
            const btScalar below = lo[a] - point[a], above = point[a] - hi[a];
            if (below > 0) gap += below * below;
            if (above > 0) gap += above * above;
            depth = std::min(depth, std::min(-below, -above));
        }
        // Outside: the distance to the bounds; inside: how deep (a point on the touched child's face is at 0).
        const btScalar d = gap > 0 ? std::sqrt(gap) : depth;
        // Strictly less, so of two equally near children the one with the lower index is taken.
        if (d < bestGap) {
            bestGap = d;
            best = i;
        }
    }
    return best;
}

// Gives a unit normal in world axes. Rotation keeps the length, so a zero normal stays zero and is
// returned as it is instead of being divided by its length.
Vec3 worldNormal(const btCollisionObject* o, const btVector3& n, bool inWorld) {
    Vec3 v = toVec(inWorld ? n : o->getWorldTransform().getBasis() * n);
    float len = glm::length(v);
    return len > 0.0f ? v / len : v;
}

// Writes the nearest passing hit into `out`, which stays untouched when nothing passes. The length
// is that of from..to and turns Bullet's hit fraction into a distance.
struct ClosestRay : btCollisionWorld::RayResultCallback {
    RayFilter filter;
    btVector3 from, to;
    float length;
    RaycastHit* out;
    ClosestRay(RayFilter f, const btVector3& a, const btVector3& b, float len, RaycastHit* hit)
        : filter(f), from(a), to(b), length(len), out(hit) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.mayPass(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        Collider* c = PhysicsWorld::Impl::colliderOf(r.m_collisionObject, childIndexOf(r.m_localShapeInfo));
        // Returning the present closest fraction leaves the ray as long as it was, so a rejected
        // part does not hide what lies behind it.
        if (!filter.passes(c)) return m_closestHitFraction;
        // Shortens the ray for the tests that follow: a later result is nearer than this one and
        // may overwrite it.
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        out->collider = c;
        out->normal = worldNormal(r.m_collisionObject, r.m_hitNormalLocal, normalInWorld);
        out->point = toVec(from.lerp(to, r.m_hitFraction));
        // With a length of 50 and a fraction of 0.4 the distance is 20.
        out->distance = r.m_hitFraction * length;
        return r.m_hitFraction;
    }
};

// Collects hits instead of narrowing to one. The closest fraction stays at its starting value, so
// Bullet does not cut the ray short, and the hits come in the order Bullet finds them, not by
// distance.
struct AllRays : btCollisionWorld::RayResultCallback {
    RayFilter filter;
    btVector3 from, to;
    float length;
    std::vector<RaycastHit>* out;
    AllRays(RayFilter f, const btVector3& a, const btVector3& b, float len, std::vector<RaycastHit>* hits)
        : filter(f), from(a), to(b), length(len), out(hits) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.mayPass(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        Collider* c = PhysicsWorld::Impl::colliderOf(r.m_collisionObject, childIndexOf(r.m_localShapeInfo));
        if (!filter.passes(c)) return m_closestHitFraction;
        m_collisionObject = r.m_collisionObject;
        RaycastHit& h = out->emplace_back();
        h.collider = c;
        h.normal = worldNormal(r.m_collisionObject, r.m_hitNormalLocal, normalInWorld);
        h.point = toVec(from.lerp(to, r.m_hitFraction));
        h.distance = r.m_hitFraction * length;
        return m_closestHitFraction;  // keep going: every hit counts
    }
};

// Nearest blocking surface for a mover's capsule: not itself, not its own subtree, not triggers, and not
// surfaces it is already leaving.
struct MoverSweep : btCollisionWorld::ClosestConvexResultCallback {
    const PhysicsWorld::Impl& impl;
    const GameObject& self;
    // May be null, as for moverSurfaceNormal; then the subtree test in blocks() is what keeps the
    // mover's own colliders out.
    const btCollisionObject* me;
    unsigned layers;
    // Unit length is expected, because addSingleResult compares its product with the normal
    // against a fixed limit.
    btVector3 dir;
    Collider* collider = nullptr;
    MoverSweep(const PhysicsWorld::Impl& w, const GameObject& owner, const btCollisionObject* mine,
               const btVector3& from, const btVector3& to, const btVector3& direction)
        : ClosestConvexResultCallback(from, to), impl(w), self(owner), me(mine),
          layers(1u << static_cast<unsigned>(owner.layer())), dir(direction) {}
    // Decides for a single collider, with the layer the mover's object had when the sweep was set
    // up. A null collider blocks nothing.
    bool blocks(const Collider* c) const {
        if (!c || c->isTrigger() || !impl.layersCollide(layers, layerBit(*c))) return false;
        const GameObject& o = c->gameObject();
        return &o != &self && !o.isDescendantOf(self);
    }
    // Admits a body as soon as one part blocks, so addSingleResult has to check the struck part
    // itself.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == me) return false;
        if (o->getUserIndex() == kLooseCollider) return blocks(static_cast<const Collider*>(o->getUserPointer()));
        if (o->getUserIndex() == kBody) {
            for (const Collider* c : static_cast<const RigidBody*>(o->getUserPointer())->detail().colliders)
                if (blocks(c)) return true;
        }
        return false;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        Collider* c = PhysicsWorld::Impl::colliderOf(r.m_hitCollisionObject, childIndexOf(r.m_localShapeInfo));
        if (!blocks(c)) return m_closestHitFraction;
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // The limit is on the squared length, so normals shorter than 1e-6 are dropped here,
        // before they would be normalised.
        if (n.length2() < 1e-12f) return m_closestHitFraction;
        n.normalize();
        // Only surfaces facing the movement count. Walking along +x over a floor with normal (0,
        // 1, 0) gives 0 and is ignored; a wall with normal (-1, 0, 0) gives -1 and blocks. Without
        // this a capsule resting on the floor would be stopped at fraction 0 by the floor.
        if (n.dot(dir) > -1e-4f) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_hitCollisionObject = r.m_hitCollisionObject;
        m_hitNormalWorld = n;
        // Despite its name the value is used as a world point, as in Bullet's own closest convex
        // callback.
        m_hitPointWorld = r.m_hitPointLocal;
        collider = c;
        return r.m_hitFraction;
    }
};

// The surface under a mover's contact, filtered like its sweeps.
struct MoverRay : btCollisionWorld::ClosestRayResultCallback {
    // Held by reference, so the sweep object has to outlive the ray. Its blocks and needsCollision
    // are used, neither of which reads the sweep's direction.
    const MoverSweep& filter;
    Vec3 normal{0.0f};
    bool found = false;
    MoverRay(const MoverSweep& f, const btVector3& from, const btVector3& to)
        : ClosestRayResultCallback(from, to), filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.needsCollision(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        Collider* c = PhysicsWorld::Impl::colliderOf(r.m_collisionObject, childIndexOf(r.m_localShapeInfo));
        // A rejected hit leaves the ray at its present length, so the search goes on past triggers
        // and the mover's own parts.
        if (!filter.blocks(c)) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        normal = worldNormal(r.m_collisionObject, r.m_hitNormalLocal, normalInWorld);
        found = true;
        return r.m_hitFraction;
    }
};

// Drag as a per-step divisor (v /= 1 + drag * h) turned into Bullet's per-second damping factor.
float dampingFor(float drag) {
    // Bullet multiplies velocity by (1 - damping)^h in a step, so the wanted factor 1 / (1 + drag
    // * h) is raised to 1 / h first. With h = 0.02 and drag 1 the step factor is 1 / 1.02, keep is
    // about 0.37 and the damping about 0.63. The match is exact for steps of kFixedStep. Negative
    // drag counts as none.
    const float h = Time::kFixedStep;
    float keep = std::pow(1.0f / (1.0f + std::max(0.0f, drag) * h), 1.0f / h);
    return std::clamp(1.0f - keep, 0.0f, 1.0f);
}

// A body's parts mostly share one parent (a zombie's twelve hang under "Parts"): its world placement is
// worked out once per body and step, in the same operations as Transform's own, so the figures are the same.
struct ParentPlacement {
    // The object the other fields belong to; null means nothing is held yet. The values are not
    // refreshed when that object moves, so an instance may serve only while the transforms hold
    // still.
    const GameObject* parent = nullptr;
    Mat4 matrix{1.0f};
    Quat rotation{kIdentityQuat};
    Vec3 scale{1.0f};
};

// The world pose of a transform below `parent` (its parent), in Transform's own operations: a placement
// already worked out is read as it stands, else it is made from the parent's, seen once per parent.
Pose poseBelow(const Transform& t, const Transform* parent, ParentPlacement& seen) {
    if (t.worldKnown()) return Pose{t.position(), t.rotation(), t.lossyScale()};
    if (!parent) return poseOf(t.gameObject());
    // Parts that share a parent one after another reuse the entry. When parents alternate it is
    // replaced each time, which costs time but changes no result.
    if (&parent->gameObject() != seen.parent) seen = {&parent->gameObject(), parent->worldMatrix(), parent->rotation(), parent->lossyScale()};
    return Pose{Vec3(seen.matrix * Vec4(t.localPosition(), 1.0f)), glm::normalize(seen.rotation * t.localRotation()),
                seen.scale * t.localScale()};
}

// For callers that have just the object; followParts passes the transforms kept in its links to
// poseBelow directly.
Pose poseUnder(const GameObject& o, ParentPlacement& seen) {
    const GameObject* p = o.parent();
    return poseBelow(o.transform(), p ? &p->transform() : nullptr, seen);
}

// A body part's shape centre and rotation in the body's frame: in the body's axes, at the world's scale.
// `inv` is the inverse of the body's rotation.
void partFromPose(const Pose& cp, Vec3 center, const Pose& bp, const Quat& inv, Vec3& position, Quat& rotation) {
    // Body at (10, 0, 0), unrotated; part at (10, 1, 0) with scale 2 and centre (0, 0.5, 0): the
    // centre lies at (10, 2, 0) in the world and the result is (0, 2, 0).
    position = inv * (cp.position + cp.rotation * (center * cp.scale) - bp.position);
    rotation = glm::normalize(inv * cp.rotation);
}

void partInBody(const Collider& c, const Pose& bp, ParentPlacement& seen, Vec3& position, Quat& rotation) {
    partFromPose(poseUnder(c.gameObject(), seen), c.center(), bp, glm::inverse(bp.rotation), position, rotation);
}

// The span holding objects of `size` bytes at `addresses`, or an empty one when they lie far apart.
template <typename Addresses>
MemorySpan spanOf(const Addresses& addresses, size_t size) {
    // In bytes. Past this the objects are too scattered for one range to be worth fetching, as it
    // would mostly cover unrelated memory.
    constexpr size_t kMaxSpan = 8192;
    MemorySpan span;
    for (const void* a : addresses) {
        const char* at = static_cast<const char*>(a);
        // Grows the range to cover each object whole: objects of 100 bytes at 1000 and 1600 give
        // 1000..1700.
        if (!span.begin || at < span.begin) span.begin = at;
        if (!span.end || at + size > span.end) span.end = at + size;
    }
    if (span.begin && static_cast<size_t>(span.end - span.begin) > kMaxSpan) span = {};
    return span;
}

// Notes where Bullet keeps a compound body's parts, for the step to ask for them ahead.
void noteMemory(BodyState& bs) {
    // Cleared before the early return below, so a body that no longer uses its compound keeps no
    // addresses of children that are gone.
    bs.childSpan = bs.shapeSpan = bs.treeSpan = {};
    btCompoundShape& compound = *bs.compound;
    const int n = compound.getNumChildShapes();
    if (bs.direct || n == 0) return;
    // The children lie in one array, so their span is exact; the shapes and tree nodes are
    // separate allocations and go through spanOf.
    const char* children = reinterpret_cast<const char*>(compound.getChildList());
    bs.childSpan = {children, children + n * sizeof(btCompoundShapeChild)};
    std::vector<const void*> at;
    // Room for the tree walk as well: a binary tree with n leaves has 2n - 1 nodes.
    at.reserve(2 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) at.push_back(compound.getChildShape(i));
    // The box's size stands in for the size of whatever shapes the parts have. The span serves to
    // fetch memory early, so it need not be exact.
    bs.shapeSpan = spanOf(at, sizeof(btBoxShape));
    at.clear();
    if (const btDbvt* tree = compound.getDynamicAabbTree(); tree && tree->m_root) {
        // Walks the tree with a list of open nodes and notes inner nodes and leaves alike.
        std::vector<const btDbvtNode*> open{tree->m_root};
        while (!open.empty()) {
            const btDbvtNode* node = open.back();
            open.pop_back();
            at.push_back(node);
            if (node->isinternal()) {
                open.push_back(node->childs[0]);
                open.push_back(node->childs[1]);
            }
        }
    }
    bs.treeSpan = spanOf(at, sizeof(btDbvtNode));
}

// Bullet's origin for a body is its centre of mass, the game's is the object's position;
// comOffset, in the body's axes, lies between them. writeBack does the reverse.
btTransform bodyTransform(const BodyState& bs, const Pose& p) {
    return btTransform(toBt(p.rotation), toBt(p.position + p.rotation * bs.comOffset));
}

// Where a loose collider's shape sits for its object's pose. Terrains take only the position.
btTransform looseTransform(const Collider& c, const ColliderState& s, const Pose& p) {
    // Rotation and scale of the object are left out for a terrain. shapeOffset is added because
    // Bullet puts the field's origin at the middle of its bounds.
    if (c.shape() == Collider::Shape::Terrain)
        return btTransform(btQuaternion::getIdentity(), toBt(p.position + c.center() + s.shapeOffset));
    return btTransform(toBt(p.rotation), toBt(p.position + p.rotation * (c.center() * p.scale)));
}

void notifyComponents(const Ref<GameObject>& target, const auto& call) {
    // The object may have been destroyed by an earlier handler in the same delivery.
    GameObject* o = target.get();
    if (!o) return;
    // Refs: a handler may disable or destroy what comes after it.
    std::vector<Ref<Component>> comps;
    comps.reserve(o->components().size());
    for (auto& c : o->components()) comps.emplace_back(c.get());
    for (auto& r : comps)
        if (Component* c = r.get(); c && c->isActiveAndEnabled()) call(*c);
}

}  // namespace

// The roles are read from the proxies' filter groups alone, so a pair rejected here costs no
// access to the two objects.
bool physics_detail::PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    if (!rolesMayPair(rolesOfGroup(p0->m_collisionFilterGroup | p1->m_collisionFilterGroup))) return false;
    return impl->pairAllowed(static_cast<const btCollisionObject*>(p0->m_clientObject),
                             static_cast<const btCollisionObject*>(p1->m_clientObject));
}

Pose physics_detail::poseOf(const GameObject& object) {
    const Transform& t = object.transform();
    return Pose{t.position(), t.rotation(), t.lossyScale()};
}

// These four return null for a hit without a collider, such as a RaycastHit after a miss.
GameObject* RaycastHit::gameObject() const { return collider ? &collider->gameObject() : nullptr; }
RigidBody* RaycastHit::rigidBody() const { return collider ? collider->attachedRigidBody() : nullptr; }
GameObject* MoverHit::gameObject() const { return collider ? &collider->gameObject() : nullptr; }
RigidBody* MoverHit::rigidBody() const { return collider ? collider->attachedRigidBody() : nullptr; }

// ---------------------------------------------------------------------------------------------------------

PhysicsWorld::Impl::Impl(PhysicsWorld& w) : owner(w) {
    keepBulletInObjectPool();
    filter.impl = this;
    // Bullet's default pools (4,096 contact manifolds and as many pair algorithms, about 4 MB) are written
    // through when the world is made; a level needs a few hundred at most, and past the pool Bullet
    // allocates as usual.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = kPoolSize;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = kPoolSize;
    config = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher = std::make_unique<Dispatcher>(config.get(), *this);
    broadphase = std::make_unique<CrowdBroadphase>(pairsWithCrowd);
    // Bullet stretches a moving object's tree bounds in the direction of its movement, here by
    // half its half extents, so that small further moves stay inside them and leave the tree
    // alone.
    broadphase->setVelocityPrediction(0.5f);
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    // Bullet keeps plain pointers to these four objects, so they have to outlive the world.
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    world->setGravity(toBt(gravity));
    // Loose colliders are refreshed when they move; sleeping ones need no refresh.
    world->setForceUpdateAllAabbs(false);
    // From here on the filter answers for new pairs, so its impl pointer has to be set by now.
    world->getPairCache()->setOverlapFilterCallback(&filter);
    // All layers meet one another until setLayerCollision clears a bit.
    std::fill(std::begin(layerMatrix), std::end(layerMatrix), ~0u);
    // These are globals of Bullet, shared by all worlds in the process; the function keeps no
    // state of its own, so setting them again for another world changes nothing.
    gCompoundChildShapePairCallback = childShapesMayCollide;
    gCompoundCompoundChildShapePairCallback = childShapesMayCollide;
}

PhysicsWorld::Impl::~Impl() {
    // Normally only holes by now: components leave when the scene disables them.
    while (!bodies.empty()) {
        if (RigidBody* b = bodies.back()) removeBody(*b);
        // removeBody shortens the list itself unless the scene is being torn down, when it leaves
        // a null in the slot. Taking that null off here makes the loop end in both cases.
        if (!bodies.empty() && !bodies.back()) bodies.pop_back();
    }
    while (!colliders.empty()) {
        if (Collider* c = colliders.back()) removeCollider(*c);
        if (!colliders.empty() && !colliders.back()) colliders.pop_back();
    }
}

// True if one layer of A may meet one of B. For maskA = 5 it reads rows 0 and 2 and stops once the
// shifted mask is 0. Only A's rows are read, so the matrix has to be symmetric, which
// setLayerCollision sees to.
bool PhysicsWorld::Impl::layersCollide(unsigned maskA, unsigned maskB) const {
    for (unsigned la = 0; la < 32 && maskA; ++la, maskA >>= 1)
        if ((maskA & 1u) && (layerMatrix[la] & maskB)) return true;
    return false;
}

PairTraits PhysicsWorld::Impl::traitsOf(const btCollisionObject* o) const {
    // Outside a step, game code may change components at any time, so the traits are read afresh
    // and nothing is kept.
    if (!pairsSteady) return traitsFrom(o);
    PairTraits* kept = nullptr;
    // The cast serves to write the kept traits, not to change the object as Bullet sees it. The
    // downcasts below rely on the user index: kLooseCollider goes with a LooseObject, as
    // insertPending makes it, and kBody with a BodyObject.
    auto* object = const_cast<btCollisionObject*>(o);
    if (o->getUserIndex() == kLooseCollider) kept = &static_cast<LooseObject*>(object)->traits;
    else if (o->getUserIndex() == kBody) kept = &static_cast<BodyObject*>(object)->traits;
    else return traitsFrom(o);
    // Read once per epoch and object, at the first pair that asks. Code that changes what an
    // object consists of raises pairEpoch, which outdates all kept traits at once.
    if (kept->epoch != pairEpoch) {
        *kept = traitsFrom(o);
        kept->epoch = pairEpoch;
    }
    return *kept;
}

bool PhysicsWorld::Impl::pairAllowed(const btCollisionObject* a, const btCollisionObject* b) const {
    // Called for every pair of overlapping bounds the broadphase finds, so the cheap rules go first: the
    // roles kept on the objects reject what only moves by code and meets no trigger volume.
    if (!rolesMayPair(a->getUserIndex2() | b->getUserIndex2())) return false;
    const PairTraits sa = traitsOf(a);
    const PairTraits sb = traitsOf(b);
    // Two null bodies are not the same body, hence the first test.
    if (sa.body && sa.body == sb.body) return false;  // parts of one body
    if (!sa.dynamic && !sb.dynamic) {
        // Between things that only move by code, only a trigger volume needs the pair, to report entries. A
        // mover's capsule made a trigger (so shots pass it) is no volume: its meetings with solid colliders
        // and with other movers are its sweeps' business, and a crowd of them would otherwise pair with
        // every neighbour every step.
        const bool volumeA = sa.trigger && !sa.moverCapsule;
        const bool volumeB = sb.trigger && !sb.moverCapsule;
        // A volume at rest and a kinematic body may pair, since the body moves. Two volumes that
        // both stand still may not, and neither may a kinematic body and a wall.
        if (!(volumeA || volumeB) || !(sa.moving || sb.moving)) return false;
    }
    return layersCollide(sa.layers, sb.layers);
}

// A body's collider list has the same order as its compound's children, so the child index picks
// the collider. An index of -1 or one out of range gives the first collider, which is right for a
// body whose single shape is used directly.
Collider* PhysicsWorld::Impl::colliderOf(const btCollisionObject* o, int childIndex) {
    if (o->getUserIndex() == kLooseCollider) return static_cast<Collider*>(o->getUserPointer());
    if (o->getUserIndex() == kBody) {
        auto& list = static_cast<RigidBody*>(o->getUserPointer())->detail().colliders;
        if (list.empty()) return nullptr;
        return childIndex >= 0 && childIndex < static_cast<int>(list.size()) ? list[childIndex] : list.front();
    }
    return nullptr;
}

void PhysicsWorld::Impl::setAwake(ColliderState& s, bool awake) {
    // Both flags are cleared first, so exactly one of them is set afterwards: kinematic while
    // awake, static while asleep.
    int flags = s.object->getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    s.object->setCollisionFlags(flags | (awake ? btCollisionObject::CF_KINEMATIC_OBJECT
                                               : btCollisionObject::CF_STATIC_OBJECT));
    s.object->forceActivationState(awake ? ACTIVE_TAG : ISLAND_SLEEPING);
    s.awake = awake;
    s.idleSteps = 0;
}

// Makes the shape from the object's present world scale, together with the figures rebuildBody
// needs. The old shape is freed at once, so the collider must not be in a compound or in the
// Bullet world: callers go through leave() first or have not inserted it yet.
void PhysicsWorld::Impl::buildShape(Collider& c) {
    ColliderState& s = c.detail();
    s.shape.reset();
    s.heights.clear();
    Pose p = poseOf(c.gameObject());
    s.shapeScale = p.scale;
    s.shapeOffset = Vec3(0.0f);
    s.volume = 0.0f;
    s.innerRadius = 0.0f;
    const Vec3 as = glm::abs(p.scale);
    switch (c.shape()) {
    case Collider::Shape::Box: {
        // Absolute scale, so a mirrored object gets the same box. A size of 2 at scale 0.5 gives a
        // half extent of 0.5.
        Vec3 half = glm::max(static_cast<BoxCollider&>(c).size() * as * 0.5f, Vec3(kMinExtent));
        float minHalf = std::min({half.x, half.y, half.z});
        auto box = std::make_unique<btBoxShape>(toBt(half));
        // The margin shrinks with thin boxes: a smallest half extent of 0.05 gives 0.01, while
        // from 0.2 upwards it stays at 0.04.
        box->setMargin(std::min(0.04f, 0.2f * minHalf));
        s.shape = std::move(box);
        s.volume = 8.0f * half.x * half.y * half.z;
        s.innerRadius = minHalf;
        break;
    }
    case Collider::Shape::Sphere: {
        // A sphere cannot be stretched, so the largest axis scale counts.
        float r = std::max(static_cast<SphereCollider&>(c).radius() * std::max({as.x, as.y, as.z}), kMinExtent);
        s.shape = std::make_unique<btSphereShape>(r);
        s.volume = 4.0f / 3.0f * glm::pi<float>() * r * r * r;
        s.innerRadius = r;
        break;
    }
    case Collider::Shape::Capsule: {
        auto& cap = static_cast<CapsuleCollider&>(c);
        float r = std::max(cap.radius() * std::max(as.x, as.z), kMinExtent);
        // height is the whole length, caps included, and is at least the two caps. Radius 0.3 and
        // height 1.8 leave a cylinder of 1.2, which is what Bullet takes; height 0.4 is raised to
        // 0.6 and leaves a sphere.
        float total = std::max(cap.height() * as.y, 2.0f * r);
        s.shape = std::make_unique<btCapsuleShape>(r, total - 2.0f * r);
        s.volume = glm::pi<float>() * r * r * (total - 2.0f * r) + 4.0f / 3.0f * glm::pi<float>() * r * r * r;
        s.innerRadius = r;
        break;
    }
    case Collider::Shape::Terrain: {
        const Terrain* t = c.getComponent<Terrain>();
        if (!t) {
            log::error("TerrainCollider on '" + c.gameObject().name() + "' has no Terrain on its object");
            // Without a shape, place() still records the collider's body, if there is one, but
            // puts nothing in the Bullet world.
            return;
        }
        if (t->samplesX() < 2 || t->samplesZ() < 2) return;  // not built yet; build() rebuilds us
        // The heightfield reads this array in place and keeps no copy, so the state holds it for
        // as long as the shape lives.
        s.heights = t->heights();
        auto [lo, hi] = std::minmax_element(s.heights.begin(), s.heights.end());
        float minH = *lo;
        // Flat ground would give bounds without height, so they are made at least 0.001 tall.
        float maxH = std::max(*hi, minH + 0.001f);
        auto field = std::make_unique<btHeightfieldTerrainShape>(t->samplesX(), t->samplesZ(), s.heights.data(),
                                                                 minH, maxH, 1, false);
        // Bullet spaces samples one unit apart, so the two horizontal axes are scaled by the
        // spacing; the heights are used as they are.
        field->setLocalScaling(btVector3(t->spacing(), 1.0f, t->spacing()));
        field->buildAccelerator();
        // Bullet centres the field on its bounds.
        s.shapeOffset = Vec3(t->originX() + 0.5f * (t->samplesX() - 1) * t->spacing(), 0.5f * (minH + maxH),
                             t->originZ() + 0.5f * (t->samplesZ() - 1) * t->spacing());
        // With an originX of 0 and 101 samples spaced 2 apart, the field covers 0..200 and the x
        // offset above is 100.
        s.shape = std::move(field);
        break;
    }
    }
    s.shape->setUserPointer(&c);
    // A terrain has no volume and joins no body, so it needs no inertia.
    if (s.volume > 0.0f) {
        btVector3 inertia;
        // Worked out for a mass of 1, so rebuildBody can scale it by the part's share of the
        // body's mass.
        s.shape->calculateLocalInertia(1.0f, inertia);
        s.unitInertia = toVec(inertia);
    }
}

// Walks up from the collider's own object, so the nearest body wins over one further up. A body
// has to be registered with this world: addBody and removeBody change its world and bodiesOn
// before they place colliders anew.
RigidBody* PhysicsWorld::Impl::nearestBody(const Collider& c) const {
    if (c.shape() == Collider::Shape::Terrain) return nullptr;
    for (const GameObject* o = &c.gameObject(); o; o = o->parent()) {
        if (!bodiesOn.contains(o)) continue;
        for (auto& comp : o->components())
            if (auto* rb = dynamic_cast<RigidBody*>(comp.get()); rb && rb->detail().world == &owner) return rb;
    }
    return nullptr;
}

// Undoes place(): afterwards the collider is in no compound, not in the Bullet world, not queued
// and in no body's member list, so its shape may be replaced or freed.
void PhysicsWorld::Impl::leave(Collider& c) {
    ColliderState& s = c.detail();
    ++pairEpoch;
    if (s.inCompound) {
        RigidBody* b = s.body;
        // The body is rebuilt while the shape still exists, because its compound refers to it by
        // plain pointer. removeBody clears the flag beforehand to skip this.
        s.inCompound = false;
        std::erase(b->detail().colliders, &c);
        rebuildBody(*b);
    }
    if (s.objectInWorld) {
        world->removeCollisionObject(s.object.get());
        s.objectInWorld = false;
    }
    if (s.pendingIndex >= 0) {
        // The last entry fills the gap. When the collider is itself the last, the assignments
        // touch only itself, and setting its index to -1 afterwards is what stands.
        pending[s.pendingIndex] = pending.back();
        pending[s.pendingIndex]->detail().pendingIndex = s.pendingIndex;
        pending.pop_back();
        s.pendingIndex = -1;
    }
    if (s.body) std::erase(s.body->detail().members, &c);
    s.body = nullptr;
}

// Expects a collider that is new or has just left. builtLater names a body the caller will rebuild
// itself once all its colliders are in, so that adding many does not rebuild it each time.
void PhysicsWorld::Impl::place(Collider& c, const RigidBody* builtLater) {
    ColliderState& s = c.detail();
    ++pairEpoch;
    RigidBody* body = nearestBody(c);
    s.body = body;
    // members holds all colliders that belong to the body, triggers and mover capsules included;
    // colliders holds just those that form its shape.
    if (body) body->detail().members.push_back(&c);
    if (!s.shape) return;
    // A mover's capsule moves with the mover, not the body: it only reports the body as its own.
    if (body && !c.isTrigger() && !c.mover()) {
        body->detail().colliders.push_back(&c);
        s.inCompound = true;
        if (body != builtLater) rebuildBody(*body);
        return;
    }
    // Entering the Bullet world waits for insertPending, so a collider changed several times
    // before then is inserted once.
    s.pendingIndex = static_cast<int>(pending.size());
    pending.push_back(&c);
}

void PhysicsWorld::Impl::insertPending() {
    if (!pending.empty()) ++pairEpoch;
    for (Collider* c : pending) {
        ColliderState& s = c->detail();
        // The list is cleared as a whole at the end, so the collider gives up its place in it
        // here.
        s.pendingIndex = -1;
        s.pose = poseOf(c->gameObject());
        // The object may have been rescaled since it was queued. A terrain is left out because its
        // shape does not use the object's scale.
        if (c->shape() != Collider::Shape::Terrain && !(s.pose.scale == s.shapeScale)) buildShape(*c);  // rescaled
        if (!s.object) {
            // Made the first time it is needed: a body's parts never are, and a crowd has thousands.
            s.object = std::make_unique<LooseObject>();
            s.object->setUserIndex(kLooseCollider);
            s.object->setUserPointer(c);
        }
        s.object->setCollisionShape(s.shape.get());
        int flags = s.object->getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
        // Triggers still produce contacts for findEntries but push nothing away.
        s.object->setCollisionFlags(c->isTrigger() ? flags | btCollisionObject::CF_NO_CONTACT_RESPONSE : flags);
        setAwake(s, true);
        btTransform t = looseTransform(*c, s, s.pose);
        s.object->setWorldTransform(t);
        // Both transforms are set alike, so Bullet sees no movement from an earlier place.
        s.object->setInterpolationWorldTransform(t);
        // The roles have to be set before the object is added: the filter group is made from them,
        // and pairAllowed reads them back.
        s.object->setUserIndex2((c->isTrigger() && !c->mover() ? kRoleVolume : 0) |
                                (s.body || c->mover() ? kRoleMoving : 0));
        world->addCollisionObject(s.object.get(), filterGroupFor(s.object->getUserIndex2()), kAllFilter);
        s.objectInWorld = true;
        // From now on pushTransforms compares this collider's pose at each pass.
        watched[static_cast<size_t>(s.index)] |= kWatched;
    }
    pending.clear();
}

void PhysicsWorld::Impl::placeLoose(Collider& c) {
    ColliderState& s = c.detail();
    // One still queued needs nothing, since insertPending reads the pose itself.
    if (!s.objectInWorld) return;
    Pose p = poseOf(c.gameObject());
    if (c.shape() != Collider::Shape::Terrain && !(p.scale == s.shapeScale)) {
        // Takes the collider out and queues it again, so this object is gone from the world when
        // the call returns.
        colliderChanged(c);  // rescaled: a new shape, placed where it is now
        return;
    }
    s.pose = p;
    btTransform t = looseTransform(c, s, p);
    s.object->setWorldTransform(t);
    s.object->setInterpolationWorldTransform(t);
    if (!s.awake) setAwake(s, true);
    s.idleSteps = 0;
    // Refreshed at once, so that rays cast before the next step already meet the collider in its
    // new place.
    world->updateSingleAabb(s.object.get());
}

// Makes the whole Bullet body anew from the collider list and the body's settings: shape, centre
// of mass, mass, flags, gravity, damping and continuous collision. Called for a change to the body
// or the set of its parts; mere movement of parts in a compound goes through followParts.
void PhysicsWorld::Impl::rebuildBody(RigidBody& b) {
    BodyState& bs = b.detail();
    ++pairEpoch;
    btRigidBody& rb = *bs.body;
    const bool wasInWorld = bs.inWorld;
    // Bullet files a body by its flags and filter group when it is added, so it is taken out while
    // these change and added again at the end.
    if (wasInWorld) world->removeRigidBody(&rb);
    while (bs.compound->getNumChildShapes() > 0) bs.compound->removeChildShapeByIndex(bs.compound->getNumChildShapes() - 1);

    const Pose bp = poseOf(b.gameObject());
    struct Part {
        Vec3 position;
        Quat rotation;
        const ColliderState* state;
    };
    std::vector<Part> parts;
    parts.reserve(bs.colliders.size());
    float volume = 0.0f;
    Vec3 weighted(0.0f);
    ParentPlacement seen;
    for (Collider* c : bs.colliders) {
        const ColliderState& s = c->detail();
        Part& part = parts.emplace_back();
        part.state = &s;
        partInBody(*c, bp, seen, part.position, part.rotation);
        volume += s.volume;
        // Volume stands for mass, as for one even density: volumes 1 and 3 at x = 0 and 4 give a
        // centre at 12 / 4 = 3.
        weighted += s.volume * parts.back().position;
    }
    Vec3 com(0.0f);
    if (volume > 0.0f) {
        com = weighted / volume;
    } else if (!parts.empty()) {
        // With no volume to weigh by, the parts count equally.
        for (auto& part : parts) com += part.position;
        com /= static_cast<float>(parts.size());
    }
    // One collider at the centre of mass, unrotated, is the body's shape itself: cheaper, and Bullet's swept
    // tests only run for convex body shapes.
    const bool direct = parts.size() == 1 && std::fabs(parts[0].rotation.w) > 1.0f - 1e-6f;
    // Kept because followParts has to rebuild a direct body when its part moves, and noteMemory
    // has no children to note for one.
    bs.direct = direct;
    // Link k belongs to collider k and compound child k; followParts depends on that. The `own`
    // flag marks a part on the body's own object, which cannot move relative to the body.
    bs.links.clear();
    for (size_t k = 0; k < parts.size(); ++k) {
        const GameObject& o = bs.colliders[k]->gameObject();
        bs.links.push_back({&o.transform(), o.parent() ? &o.parent()->transform() : nullptr, bs.colliders[k]->center(),
                            &o == &b.gameObject(), parts[k].position, parts[k].rotation});
    }
    // Diagonal inertia about the centre of mass: each part's own, plus the parallel-axis term.
    Vec3 inertia(0.0f);
    float minInner = std::numeric_limits<float>::max();
    for (auto& part : parts) {
        // A mass of 80 over volumes 1 and 3 is split into 20 and 60.
        float share = volume > 0.0f ? bs.mass * part.state->volume / volume : bs.mass / static_cast<float>(parts.size());
        Vec3 d = part.position - com;
        // A share of 2 at the offset (0, 3, 0) adds 2 * 9 = 18 about x and z and nothing about y.
        inertia += part.state->unitInertia * share +
                   share * Vec3(d.y * d.y + d.z * d.z, d.x * d.x + d.z * d.z, d.x * d.x + d.y * d.y);
        // Children are placed relative to the centre of mass, which is the compound's origin.
        if (!direct) bs.compound->addChildShape(btTransform(toBt(part.rotation), toBt(d)), part.state->shape.get());
        minInner = std::min(minInner, part.state->innerRadius);
    }
    if (parts.empty()) {
        inertia = Vec3(0.1f * bs.mass);  // a point-ish mass still falls
        minInner = 0.05f;
    }
    // Has to be set before bodyTransform is called below, which reads it.
    bs.comOffset = com;

    rb.setUserIndex2(kRoleMoving | (bs.kinematic ? 0 : kRoleDynamic));
    const int kinematicFlags = btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT;
    if (bs.kinematic) {
        rb.setMassProps(0.0f, btVector3(0, 0, 0));
        // Setting a mass of 0 makes Bullet mark the body static, so the flags are corrected after
        // that call, not before it.
        rb.setCollisionFlags((rb.getCollisionFlags() & ~kinematicFlags) | btCollisionObject::CF_KINEMATIC_OBJECT);
        // A kinematic body must not fall asleep, or Bullet would stop following the moves the game
        // makes.
        rb.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        rb.setMassProps(bs.mass, toBt(inertia));
        rb.setCollisionFlags(rb.getCollisionFlags() & ~kinematicFlags);
        // A body that was kinematic until now would otherwise keep this state and never come to
        // rest; Bullet leaves it only when forced.
        if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
        rb.activate(true);
    }
    // The children have changed, so the compound's bounds are worked out again before the body
    // uses it.
    bs.compound->recalculateLocalAabb();
    rb.setCollisionShape(direct ? parts[0].state->shape.get() : bs.compound.get());
    rb.setCenterOfMassTransform(bodyTransform(bs, bp));
    // Depends on the body's rotation, so it follows the transform.
    rb.updateInertiaTensor();
    if (bs.useGravity) {
        // The flag tells Bullet whether to hand the body the world's gravity when it is added
        // again. Gravity is set after the mass because Bullet stores it as a force.
        rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(toBt(gravity));
    } else {
        rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(btVector3(0, 0, 0));
    }
    rb.setDamping(dampingFor(bs.drag), dampingFor(bs.angularDrag));
    // With a smallest inner radius of 0.1, a move of more than 0.1 in a step is swept with a
    // sphere of radius 0.09. A threshold of 0 turns the swept test off.
    rb.setCcdMotionThreshold(bs.ccd ? minInner : 0.0f);
    rb.setCcdSweptSphereRadius(bs.ccd ? 0.9f * minInner : 0.0f);
    // Marks this pose as already passed on, so pushTransforms does not take it for a move by game
    // code.
    bs.written = bp;
    noteMemory(bs);
    if (wasInWorld) world->addRigidBody(&rb, filterGroupFor(rb.getUserIndex2()), kAllFilter);
}

// Needs the pose the body has just been given: a part carried along with its body comes out
// unchanged and costs no update.
void PhysicsWorld::Impl::followParts(RigidBody& b, const Pose& bp) {
    // Colliders on child objects (a zombie's limbs) may be animated relative to the body.
    BodyState& bs = b.detail();
    bool moved = false;
    ParentPlacement seen;
    const Quat inv = glm::inverse(bp.rotation);
    const size_t n = bs.links.size();
    for (const PartLink& link : bs.links) __builtin_prefetch(link.transform);
    for (size_t i = 0; i < n; ++i) {
        const PartLink& link = bs.links[i];
        if (link.own) continue;
        Vec3 position;
        Quat rotation;
        partFromPose(poseBelow(*link.transform, link.parent, seen), link.center, bp, inv, position, rotation);
        // Rounding in the world placement is no movement.
        if (glm::length(position - link.position) < 1e-4f && std::fabs(glm::dot(rotation, link.rotation)) > 1.0f - 1e-7f)
            continue;
        // A direct body has no child transform to change. The rebuild reads all parts again and
        // replaces the links, so the loop must not go on.
        if (bs.direct) {
            rebuildBody(b);
            return;
        }
        // Updated only for a movement that counted, so slow drift is not lost: at 0.00006 a step
        // the first step is skipped and the second, at 0.00012, is applied.
        bs.links[i].position = position;
        bs.links[i].rotation = rotation;
        // The last argument puts off Bullet's recalculation of the bounds, done once after the
        // loop. Centre of mass and inertia stay as the last rebuild left them.
        bs.compound->updateChildTransform(static_cast<int>(i),
                                          btTransform(toBt(rotation), toBt(position - bs.comOffset)), false);
        moved = true;
    }
    if (moved) {
        bs.compound->boundsFromTree();
        world->updateSingleAabb(bs.body.get());
    }
}

// A second call for a collider already in a world does nothing.
void PhysicsWorld::Impl::addCollider(Collider& c) {
    ColliderState& s = c.detail();
    if (s.world) return;
    s.world = &owner;
    // The index is the collider's place in both colliders and watched, which therefore grow and
    // shrink together.
    s.index = static_cast<int>(colliders.size());
    colliders.push_back(&c);
    // A mover's collider is watched from the start, because pushTransforms has to call
    // syncCollider for it; others start when insertPending puts them in the world.
    watched.push_back(c.mover() ? kWatched : 0);
    s.parentSeen = c.gameObject().parent();
    buildShape(c);
    place(c);
}

// Merely sets a flag, so re-parenting a large subtree stays cheap. Finding the new body is left to
// the next pushTransforms.
void PhysicsWorld::Impl::colliderReparented(Collider& c) {
    const ColliderState& s = c.detail();
    if (s.world == &owner) watched[static_cast<size_t>(s.index)] |= kReparented;
}

void PhysicsWorld::Impl::removeCollider(Collider& c) {
    ColliderState& s = c.detail();
    if (s.world != &owner) return;
    // Comes first, while the shape and the index are still valid.
    leave(c);
    if (owner.scene().tearingDown()) {
        // This world goes with the scene: a hole, rather than the last collider moved here, which in a crowd
        // lies far off in memory, for every collider removed.
        colliders[s.index] = nullptr;
        watched[static_cast<size_t>(s.index)] = 0;
    } else {
        // The last collider takes the free slot, and its watch flags move with it below. Removing
        // index 1 of four puts the one from index 3 there.
        colliders[s.index] = colliders.back();
        colliders[s.index]->detail().index = s.index;
        colliders.pop_back();
        watched[static_cast<size_t>(s.index)] = watched.back();
        watched.pop_back();
    }
    s.world = nullptr;
    s.index = -1;
    // The heightfield points into heights, so the shape goes first.
    s.shape.reset();
    s.heights.clear();
}

void PhysicsWorld::Impl::colliderChanged(Collider& c) {
    if (c.detail().world != &owner) return;  // read again when it joins
    leave(c);
    buildShape(c);
    place(c);
}

namespace {

// In the order of the world's list, so bodies are rebuilt as they always were whatever way they were found.
void sortByIndex(std::vector<Collider*>& list) {
    std::sort(list.begin(), list.end(), [](const Collider* a, const Collider* b) {
        return a->detail().index < b->detail().index;
    });
}

}  // namespace

void PhysicsWorld::Impl::addBody(RigidBody& b) {
    BodyState& bs = b.detail();
    if (bs.world) return;
    bs.world = &owner;
    bs.index = static_cast<int>(bodies.size());
    bodies.push_back(&b);
    // Together with the world set above, this lets nearestBody find the new body when the
    // colliders below are placed.
    bodiesOn.add(&b.gameObject());
    // Colliders below it with no nearer body now move with it. Only its own subtree can hold them, and they
    // join before the body enters the Bullet world, which then builds it once.
    std::vector<Collider*> below;
    for (Collider* c : b.gameObject().getComponentsInChildren<Collider>(true))
        if (c->detail().world == &owner) below.push_back(c);
    sortByIndex(below);
    for (Collider* c : below) {
        // Takes the collider from an outer body or out of the Bullet world. If a nearer body lies
        // in between, place() gives it back to that one.
        leave(*c);
        place(*c, &b);
    }
    // inWorld is still false, so the rebuild does not add the body itself; that follows once its
    // roles are known.
    rebuildBody(b);
    world->addRigidBody(bs.body.get(), filterGroupFor(bs.body->getUserIndex2()), kAllFilter);
    bs.inWorld = true;
}

void PhysicsWorld::Impl::removeBody(RigidBody& b) {
    BodyState& bs = b.detail();
    if (bs.world != &owner) return;
    if (bs.inWorld) world->removeRigidBody(bs.body.get());
    bs.inWorld = false;
    if (owner.scene().tearingDown()) {
        bodies[bs.index] = nullptr;  // as for colliders: the world goes with the scene
    } else {
        bodies[bs.index] = bodies.back();
        bodies[bs.index]->detail().index = bs.index;
        bodies.pop_back();
    }
    // Done before the members are placed again, so their search goes on to the next body above, or
    // finds none.
    bodiesOn.remove(&b.gameObject());
    bs.world = nullptr;
    bs.index = -1;
    bs.colliders.clear();
    while (bs.compound->getNumChildShapes() > 0) bs.compound->removeChildShapeByIndex(bs.compound->getNumChildShapes() - 1);
    bs.body->setCollisionShape(bs.compound.get());  // not a collider's shape, which may go before it
    std::vector<Collider*> members = bs.members;  // leave() takes each out of the list
    sortByIndex(members);
    // When the whole scene goes, its colliders are removed right after: placing them anew would be wasted.
    const bool sceneGoes = owner.scene().tearingDown();
    for (Collider* c : members) {
        // The compound is already empty; without this, leave() would rebuild the body that is
        // going away.
        c->detail().inCompound = false;
        leave(*c);
        if (!sceneGoes) place(*c);
    }
}

void PhysicsWorld::Impl::bodyChanged(RigidBody& b) { rebuildBody(b); }

// Brings Bullet up to date with the game's transforms, colliders first and then bodies. countIdle
// is false when called between steps, so that idle time is counted in steps and not in calls.
void PhysicsWorld::Impl::pushTransforms(bool countIdle) {
    if (owner.scene().tearingDown()) return;  // nothing to place, and the lists have holes
    // Parents only change by re-parenting, which flags the object's colliders: a step looks at those and the
    // watched ones, not at every part of a crowd whenever anything in the scene is re-parented.
    for (size_t i = 0; i < colliders.size(); ++i) {
        if (!watched[i]) continue;
        Collider& c = *colliders[i];
        ColliderState& s = c.detail();
        if (watched[i] & kReparented) {
            watched[i] &= ~kReparented;
            // The same parent as before, as after moving away and back, needs no new placing.
            if (const GameObject* parent = c.gameObject().parent(); parent != s.parentSeen) {
                s.parentSeen = parent;  // may now belong to another body, or none
                leave(c);
                place(c);
            }
        }
        // Runs before the pose is compared, so that what it changes is picked up in this same
        // pass.
        if (CharacterMover* m = c.mover()) m->syncCollider();
        if (!s.objectInWorld) continue;
        // A collider last moved in step 1 counts 1 in step 2 and 2 in step 3, where it turns
        // static.
        if (!(poseOf(c.gameObject()) == s.pose)) placeLoose(c);
        else if (countIdle && s.awake && ++s.idleSteps >= kIdleStepsToSleep) setAwake(s, false);
    }
    // Comes after the loop, so colliders queued there by a new parent or a new scale take part in
    // this step.
    insertPending();
    const size_t n = bodies.size();
    for (size_t i = 0; i < n; ++i) {
        // Each body is a few objects far apart, and a crowd's do not stay in cache from step to step: ask
        // for the next ones' early, each stage for what the stage before brought in.
        if (i + 5 < n) __builtin_prefetch(bodies[i + 5]);
        if (i + 4 < n) {
            __builtin_prefetch(&bodies[i + 4]->detail());
            __builtin_prefetch(&bodies[i + 4]->gameObject().transform());
        }
        if (i + 3 < n) bodies[i + 3]->detail().prefetchLinks();
        if (i + 2 < n) bodies[i + 2]->detail().prefetchParts();
        if (i + 1 < n) bodies[i + 1]->detail().prefetchTreeAndTransforms();
        RigidBody* b = bodies[i];
        BodyState& bs = b->detail();
        btRigidBody& rb = *bs.body;
        Pose p = poseOf(b->gameObject());
        if (!(p == bs.written)) {
            // Moved by game code: kinematic bodies follow (Bullet derives their velocity), dynamic ones teleport.
            bs.written = p;
            btTransform t = bodyTransform(bs, p);
            // For a kinematic body the interpolation transform keeps the old place, and the
            // difference gives Bullet its velocity. A dynamic body gets both below, so a teleport
            // is not taken for movement.
            rb.setWorldTransform(t);
            if (!bs.kinematic) {
                rb.setInterpolationWorldTransform(t);
                rb.activate(true);
            }
            world->updateSingleAabb(&rb);
        }
        // Parts are compared in the frame of the body's new pose, after the body itself was moved.
        if (!bs.colliders.empty()) followParts(*b, p);
        // Noted before the solver changes it, so a collision can report how fast the body was
        // going when it struck.
        bs.preStepVelocity = toVec(rb.getLinearVelocity());
    }
}

void PhysicsWorld::Impl::writeBack() {
    for (RigidBody* b : bodies) {
        BodyState& bs = b->detail();
        // Kinematic bodies are led by the game and sleeping ones have not moved, so neither is
        // written.
        if (bs.kinematic || !bs.body->isActive()) continue;
        const btTransform& t = bs.body->getWorldTransform();
        Quat q = glm::normalize(toQuat(t.getRotation()));
        Transform& tr = b->gameObject().transform();
        // Takes the centre of mass offset off again, using the new rotation.
        tr.setPosition(toVec(t.getOrigin()) - q * bs.comOffset);
        tr.setRotation(q);
        // Read back through the transform, not taken from the values just set: rounding in between
        // would otherwise look like a move by game code at the next step and keep the body awake.
        bs.written = poseOf(b->gameObject());
    }
}

// A mover reports its own velocity. A kinematic body's is the one Bullet derived during this step,
// a dynamic body's the one from before it, and a collider without a body has none.
Vec3 PhysicsWorld::Impl::sideVelocity(const Collider& c) const {
    if (const CharacterMover* m = c.mover()) return m->velocity();
    const RigidBody* b = c.detail().body;
    if (!b) return Vec3(0.0f);
    const BodyState& bs = b->detail();
    return bs.kinematic ? toVec(bs.body->getLinearVelocity()) : bs.preStepVelocity;
}

void PhysicsWorld::Impl::findEntries() {
    touches.clear();
    const int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        // Overlapping bounds alone make a manifold; without points nothing touches.
        if (points == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        if (!pairAllowed(o0, o1)) {
            m->clearManifold();  // the layers changed since the pair formed
            continue;
        }
        for (int j = 0; j < points; ++j) {
            const btManifoldPoint& p = m->getContactPoint(j);
            Collider* c0 = colliderOf(o0, childAt(o0, p.m_index0, p.getPositionWorldOnA()));
            Collider* c1 = colliderOf(o1, childAt(o1, p.m_index1, p.getPositionWorldOnB()));
            if (!c0 || !c1 || c0 == c1) continue;
            const bool trigger = c0->isTrigger() || c1->isTrigger();
            // A point 0.005 apart counts as touching between solids but not for a trigger, which
            // needs real overlap.
            if (p.getDistance() > (trigger ? 0.0f : kTouchSlop)) continue;
            // The object test passed on the union of the parts' layers; this one is for the two
            // parts that met.
            if (!layersCollide(layerBit(*c0), layerBit(*c1))) continue;
            Vec3 normalOn0 = toVec(p.m_normalWorldOnB);  // from body 1 towards body 0
            Vec3 point = toVec((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
            // The lower id goes first, so a pair has the same key whichever way round Bullet holds
            // it. Ids 7 and 3 give 3 << 32 | 7, with sides and normal swapped to match.
            uint32_t id0 = c0->detail().id;
            uint32_t id1 = c1->detail().id;
            if (id0 < id1)
                touches.push_back({uint64_t(id0) << 32 | id1, c0, c1, point, normalOn0, trigger});
            else
                touches.push_back({uint64_t(id1) << 32 | id0, c1, c0, point, -normalOn0, trigger});
        }
    }
    // Brings all points of a pair together, even from several manifolds, and leaves the keys in
    // rising order, which the binary search in the next step needs.
    std::sort(touches.begin(), touches.end(), [](const Touch& a, const Touch& b) { return a.key < b.key; });
    currentKeys.clear();
    for (size_t i = 0; i < touches.size();) {
        size_t j = i;
        while (j < touches.size() && touches[j].key == touches[i].key) ++j;
        const Touch& t = touches[i];
        currentKeys.push_back(t.key);
        if (!std::binary_search(previousKeys.begin(), previousKeys.end(), t.key)) {
            Entry& e = entries.emplace_back();
            e.trigger = t.trigger;
            // Held as Ref because handlers run later and may destroy either collider.
            e.a = Ref<Collider>(t.a);
            e.b = Ref<Collider>(t.b);
            if (!t.trigger) {
                e.velocityA = sideVelocity(*t.a);
                e.velocityB = sideVelocity(*t.b);
                // All the pair's points go into one entry, so handlers hear of the pair once.
                for (size_t k = i; k < j; ++k) e.contactsA.push_back({touches[k].point, touches[k].normalOnA});
            }
        }
        i = j;
    }
    // Pairs that no longer touch drop out here, so meeting again later counts as a new entry.
    previousKeys.swap(currentKeys);
}

void PhysicsWorld::Impl::deliverEntries() {
    if (entries.empty()) return;
    std::vector<Entry> pending;
    // Taken out before any handler runs, so entries added meanwhile do not disturb the loops
    // below.
    pending.swap(entries);

    struct Target {
        Ref<GameObject> object;
        Ref<Collider> other;
    };
    // Both the collider's own object and its body's object hear of the contact; when they are the
    // same object it is listed once.
    auto targetsOf = [](Collider& self, Collider& other, std::vector<Target>& out) {
        out.push_back({Ref<GameObject>(self.gameObject()), Ref<Collider>(other)});
        if (RigidBody* b = self.attachedRigidBody(); b && &b->gameObject() != &self.gameObject())
            out.push_back({Ref<GameObject>(b->gameObject()), Ref<Collider>(other)});
    };

    for (Entry& e : pending) {
        if (!e.trigger) continue;
        Collider* a = e.a.get();
        Collider* b = e.b.get();
        if (!a || !b) continue;
        if (!a->isTrigger()) std::swap(a, b);  // the trigger's side hears first
        std::vector<Target> targets;
        targetsOf(*a, *b, targets);
        targetsOf(*b, *a, targets);
        for (size_t i = 0; i < targets.size(); ++i) {
            bool seen = false;
            for (size_t k = 0; k < i; ++k)
                seen = seen || (targets[k].object == targets[i].object && targets[k].other == targets[i].other);
            if (seen) continue;
            const Ref<Collider>& other = targets[i].other;
            notifyComponents(targets[i].object, [&](Component& c) {
                // Asked before each call, because the handler just before may have destroyed the
                // other collider.
                if (Collider* o = other.get()) ComponentHooks::triggerEntered(c, *o);
            });
        }
    }

    for (Entry& e : pending) {
        if (e.trigger) continue;
        Collider* a = e.a.get();
        Collider* b = e.b.get();
        if (!a || !b) continue;
        Collision forA{b, &b->gameObject(), b->attachedRigidBody(), e.contactsA, e.velocityB - e.velocityA};
        // forA copied the contacts in the line above, so they may be moved out now; the two lines
        // cannot change places.
        Collision forB{a, &a->gameObject(), a->attachedRigidBody(), std::move(e.contactsA), e.velocityA - e.velocityB};
        // The stored normals point towards A, and each side is to get them pointing towards
        // itself.
        for (auto& cp : forB.contacts) cp.normal = -cp.normal;
        std::vector<Target> targets;
        targetsOf(*a, *b, targets);
        // Targets before this position belong to A's side and get forA, the rest get forB.
        const size_t firstOfB = targets.size();
        targetsOf(*b, *a, targets);
        for (size_t i = 0; i < targets.size(); ++i) {
            const Collision& col = i < firstOfB ? forA : forB;
            Ref<Collider> other = targets[i].other;
            notifyComponents(targets[i].object, [&](Component& c) {
                if (other) ComponentHooks::collided(c, col);
            });
        }
    }

    pending.clear();
    if (entries.empty()) entries.swap(pending);  // keep the capacity
}

// Sweeps an unrotated shape and fills `hit` only when it returns true. The fraction is measured
// along from..to: 0.25 means a quarter of the way is free.
bool PhysicsWorld::Impl::sweepMover(const btConvexShape& shape, const CharacterMover& mover,
                                    const btCollisionObject* self, Vec3 from, Vec3 to, SweepHit& hit) const {
    Vec3 d = to - from;
    float len = glm::length(d);
    // Written as a negated comparison so that a NaN length is turned away too. It also keeps the
    // division below from dividing by zero.
    if (!(len > 1e-6f)) return false;
    btVector3 a = toBt(from);
    btVector3 b = toBt(to);
    MoverSweep cb(*this, mover.gameObject(), self, a, b, toBt(d / len));
    world->convexSweepTest(&shape, btTransform(btQuaternion::getIdentity(), a),
                           btTransform(btQuaternion::getIdentity(), b), cb, 0.0f);
    if (!cb.collider) return false;
    hit.fraction = cb.m_closestHitFraction;
    hit.point = toVec(cb.m_hitPointWorld);
    hit.normal = toVec(cb.m_hitNormalWorld);
    hit.collider = cb.collider;
    return true;
}

bool PhysicsWorld::Impl::moverSurfaceNormal(const CharacterMover& mover, Vec3 from, Vec3 to, Vec3& normal) const {
    btVector3 a = toBt(from);
    btVector3 b = toBt(to);
    // Built only to filter the ray. The direction is a filler, as it plays no part in what blocks.
    MoverSweep filter(*this, mover.gameObject(), nullptr, a, b, btVector3(0, -1, 0));
    MoverRay cb(filter, a, b);
    world->rayTest(a, b, cb);
    if (!cb.found) return false;
    normal = cb.normal;
    return true;
}

// ---------------------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(&scene), impl_(std::make_unique<Impl>(*this)) {}

PhysicsWorld::~PhysicsWorld() = default;

// Makes the scene's physics world at the first request and returns the same one afterwards.
PhysicsWorld& PhysicsWorld::of(Scene& scene) {
    if (auto* w = scene.system<PhysicsWorld>()) return *w;
    return scene.addSystem(std::make_unique<PhysicsWorld>(scene));
}

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::setGravity(Vec3 g) {
    if (!isFinite(g)) {
        log::error("PhysicsWorld::setGravity: not a finite vector; gravity unchanged");
        return;
    }
    // Kept here as well, because rebuildBody sets gravity on the bodies it makes anew.
    impl_->gravity = g;
    impl_->world->setGravity(toBt(g));
    for (RigidBody* b : impl_->bodies) b->detail().body->activate(true);
}

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        log::error("PhysicsWorld::setLayerCollision: layers are 0..31, got " + std::to_string(a) + " and " +
                   std::to_string(b));
        return;
    }
    // Written in both rows to keep the matrix symmetric, as the mask test reads the row of one
    // side only.
    auto set = [&](int row, int col) {
        if (collide) impl_->layerMatrix[row] |= 1u << col;
        else impl_->layerMatrix[row] &= ~(1u << col);
    };
    set(a, b);
    set(b, a);
    // The dispatcher skips pairs in which both objects sleep, so a body resting on a layer it may
    // no longer touch would stay there until something woke it.
    for (RigidBody* body : impl_->bodies) body->detail().body->activate(true);
}

bool PhysicsWorld::layersCollide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (impl_->layerMatrix[a] >> b) & 1u;
}

namespace {

bool rayArguments(PhysicsWorld::Impl& impl, Vec3 origin, Vec3 direction, float maxDistance, Vec3& dir,
                  float& length) {
    float len = glm::length(direction);
    // The negated comparison catches a NaN length as well as one too short to give a direction.
    // The error is logged once per world, so a bad ray cast in each frame does not flood the log.
    if (!isFinite(origin) || !isFinite(direction) || !(len > 1e-8f) || std::isnan(maxDistance)) {
        if (!impl.loggedBadRay) {
            impl.loggedBadRay = true;
            log::error("PhysicsWorld: ray with a zero or non-finite origin, direction or distance; no hit");
        }
        return false;
    }
    // A distance of zero or less is a valid request that hits nothing, so it is not logged.
    if (!(maxDistance > 0.0f)) return false;
    dir = direction / len;
    length = std::min(maxDistance, kMaxRayDistance);
    return true;
}

}  // namespace

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, unsigned layerMask, RaycastHit& hit,
                           bool hitTriggers) const {
    // Cleared before the checks, so a bad ray or a miss leaves no earlier hit behind.
    hit = RaycastHit{};
    Vec3 dir;
    float length;
    if (!rayArguments(*impl_, origin, direction, maxDistance, dir, length)) return false;
    // Lets the ray meet colliders created or changed since the last step. Objects merely moved are
    // not looked at here; syncTransforms does that.
    impl_->insertPending();
    btVector3 from = toBt(origin);
    btVector3 to = toBt(origin + dir * length);
    ClosestRay cb(RayFilter{layerMask, hitTriggers}, from, to, length, &hit);
    impl_->world->rayTest(from, to, cb);
    return hit.collider != nullptr;
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(Vec3 origin, Vec3 direction, float maxDistance, unsigned layerMask,
                                                 bool hitTriggers) const {
    std::vector<RaycastHit> hits;
    Vec3 dir;
    float length;
    if (!rayArguments(*impl_, origin, direction, maxDistance, dir, length)) return hits;
    impl_->insertPending();
    btVector3 from = toBt(origin);
    btVector3 to = toBt(origin + dir * length);
    hits.reserve(8);
    AllRays cb(RayFilter{layerMask, hitTriggers}, from, to, length, &hits);
    impl_->world->rayTest(from, to, cb);
    // Not sorted: a caller that needs the nearest first has to order them by distance.
    return hits;
}

void PhysicsWorld::syncTransforms() { impl_->pushTransforms(false); }

void PhysicsWorld::physicsStep(float h) {
    // NaN fails the first test because the comparison is negated, infinity fails the second.
    if (!(h > 0.0f) || !std::isfinite(h)) {
        if (!impl_->loggedBadStep) {
            impl_->loggedBadStep = true;
            log::error("PhysicsWorld::physicsStep: step must be a positive time; skipped");
        }
        return;
    }
    // From here until the entries are found no game code runs, so what takes part in pairs holds still.
    impl_->pairsSteady = true;
    // Outdates traits kept from the last step, as game code may since have changed a layer or
    // trigger flag without raising the epoch.
    ++impl_->pairEpoch;
    impl_->pushTransforms(true);
    // With no substeps allowed Bullet advances once by exactly h, instead of saving up time and
    // interpolating.
    impl_->world->stepSimulation(h, 0, h);
    // Done before the handlers are called, so they see where the bodies ended up.
    impl_->writeBack();
    impl_->findEntries();
    // Handlers may change layers, colliders and bodies, so traits must be read afresh again before
    // the first one runs.
    impl_->pairsSteady = false;
    impl_->deliverEntries();
}

}  // namespace engine
