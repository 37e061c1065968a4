#pragma once
// Engine-internal: the Bullet objects behind the physics components. Only the physics sources include it.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/character_mover.h"
#include "engine/physics/collider.h"
#include "engine/physics/crowd_broadphase.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace engine::physics_detail {

inline btVector3 toBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 toVec(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion toBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat toQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline bool isFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// What a btCollisionObject's user index says its user pointer is.
enum ObjectKind : int { kLooseCollider = 1, kBody = 2 };
// Its second user index: how it takes part in pairs, kept with the object so that the broadphase's many
// overlap checks in a crowd reject most pairs without reaching the components.
enum PairRole : int { kRoleVolume = 1, kRoleMoving = 2, kRoleDynamic = 4 };
// Whether two objects whose roles together are `roles` may pair at all.
inline bool rolesMayPair(int roles) {
    return (roles & kRoleDynamic) || ((roles & kRoleVolume) && (roles & kRoleMoving));
}
// The roles ride in the broadphase proxy's filter group too, so the broadphase rejects a crowd's pairs from
// the proxies it holds, without reaching the objects. Every other group bit stays set, as for any object.
constexpr int kRoleShift = 8;
inline int filterGroupFor(int roles) { return (btBroadphaseProxy::AllFilter & ~(7 << kRoleShift)) | (roles << kRoleShift); }
inline int rolesOfGroup(int group) { return (group >> kRoleShift) & 7; }
// Whether a proxy may pair with things that only move by code: without a dynamic body or a trigger volume
// among its roles, it pairs only with proxies that have one (the crowd broadphase's partners).
inline bool pairsWithCrowd(int group) { return (rolesOfGroup(group) & (kRoleDynamic | kRoleVolume)) != 0; }

// A body's compound shape. After its parts move, its bounds are read off the tree of its parts' bounds,
// whose root holds exactly what Bullet's recount over every part would give.
class BodyCompound : public btCompoundShape {
public:
    BodyCompound() : btCompoundShape(true) {}
    void boundsFromTree() {
        const btDbvt* tree = getDynamicAabbTree();
        if (!tree || !tree->m_root || getNumChildShapes() == 0) return recalculateLocalAabb();
        const btVector3& lo = tree->m_root->volume.Mins();
        const btVector3& hi = tree->m_root->volume.Maxs();
        // A bound at zero could come out as either zero, and a broken part's bounds are skipped by the recount:
        // leave both to Bullet.
        for (int i = 0; i < 3; ++i)
            if (!(std::isfinite(lo[i]) && std::isfinite(hi[i]) && lo[i] != 0 && hi[i] != 0))
                return recalculateLocalAabb();
        m_localAabbMin.setValue(lo.x(), lo.y(), lo.z());
        m_localAabbMax.setValue(hi.x(), hi.y(), hi.z());
    }
};

// An object's world placement as last seen, to notice when game code moved it.
struct Pose {
    Vec3 position{0.0f};
    Quat rotation{kIdentityQuat};
    Vec3 scale{1.0f};
    bool operator==(const Pose& o) const {
        return position == o.position && rotation == o.rotation && scale == o.scale;
    }
};
Pose poseOf(const GameObject& object);

// How an object takes part in pairs, as the pair rules read it. During a step nothing but the physics world
// can change it, so it is worked out once per step and object there, and kept on the Bullet object itself:
// a crowd's many pair checks then read the object they already hold instead of a body's every part.
struct PairTraits {
    const RigidBody* body = nullptr;  // the body it is or moves with
    unsigned layers = 0;              // the layers it collides as: a body's are its parts'
    bool trigger = false;
    bool moverCapsule = false;  // a mover's capsule: it meets solid things by its own sweeps
    bool moving = false;        // has a body or is a mover's capsule: may enter triggers
    bool dynamic = false;
    uint64_t epoch = 0;         // the world's pair epoch it was worked out in
};
// The Bullet objects of a loose collider and of a body.
struct LooseObject : btCollisionObject {
    PairTraits traits;
};
struct BodyObject : btRigidBody {
    using btRigidBody::btRigidBody;
    PairTraits traits;
};

struct ColliderState {
    uint32_t id = 0;                 // never reused; keys contact pairs
    PhysicsWorld* world = nullptr;   // while registered
    std::vector<float> heights;      // heightfield samples; outlive the shape that points at them
    std::unique_ptr<btCollisionShape> shape;  // null while there is nothing to collide (terrain not built)
    std::unique_ptr<LooseObject> object;  // used while the collider is not part of a body; made on first use
    RigidBody* body = nullptr;       // the body it moves with, if any
    bool inCompound = false;         // part of body's shape
    bool objectInWorld = false;      // `object` is in the Bullet world
    int pendingIndex = -1;           // in Impl::pending while `object` waits to enter the Bullet world
    bool awake = true;               // kinematic and active; asleep it is static and skipped against sleepers
    int idleSteps = 0;
    int index = -1;                  // in Impl::colliders
    Pose pose;                       // of the object when last placed
    const GameObject* parentSeen = nullptr;
    Vec3 shapeScale{1.0f};           // scale baked into the shape
    Vec3 shapeOffset{0.0f};          // unscaled local offset of the shape's origin (heightfields)
    float volume = 0.0f;
    float innerRadius = 0.0f;        // largest sphere that fits, for swept tests
    Vec3 unitInertia{0.0f};          // diagonal inertia for a mass of 1
};

// Where a compound part is read from each step, and where it was last put: kept with the body in one line
// per part, so following its parts touches their transforms and little else. Valid until the body is
// rebuilt, which any change of a part's parent, shape or centre does.
struct alignas(64) PartLink {
    const Transform* transform = nullptr;
    const Transform* parent = nullptr;  // null on the body's own object or a part at the scene root
    Vec3 center{0.0f};
    bool own = false;                   // on the body's own object: moves with the body
    Vec3 position{0.0f};                // the shape centre in the body's frame, as last built or followed
    Quat rotation{kIdentityQuat};
};

// A span of memory to ask for ahead of use.
struct MemorySpan {
    const char* begin = nullptr;
    const char* end = nullptr;
    void prefetch() const {
        for (const char* at = begin; at < end; at += 64) __builtin_prefetch(at);
    }
};

// How many registered bodies each object holds, in one flat table probed in place (open addressing): it
// is asked about every object above every collider placed, so its keys sit together instead of a node
// each, and a crowd's thousands of lookups stay in cache.
class ObjectCounts {
public:
    bool contains(const GameObject* o) const {
        if (used_ == 0) return false;
        for (size_t i = home(o);; i = next(i)) {
            if (slots_[i].key == o) return true;
            if (!slots_[i].key) return false;
        }
    }
    void add(const GameObject* o) {
        if ((used_ + 1) * 2 > slots_.size()) grow();
        size_t i = home(o);
        while (slots_[i].key && slots_[i].key != o) i = next(i);
        if (!slots_[i].key) {
            slots_[i].key = o;
            ++used_;
        }
        ++slots_[i].count;
    }
    void remove(const GameObject* o) {
        if (used_ == 0) return;
        size_t i = home(o);
        while (slots_[i].key != o) {
            if (!slots_[i].key) return;
            i = next(i);
        }
        if (--slots_[i].count > 0) return;
        // The entries after it in its run move back into the gap when their probe passes it.
        for (size_t j = next(i); slots_[j].key; j = next(j)) {
            const size_t k = home(slots_[j].key);
            const bool staysPut = i <= j ? (i < k && k <= j) : (i < k || k <= j);
            if (!staysPut) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i] = {};
        --used_;
    }
    size_t size() const { return used_; }

private:
    struct Slot {
        const GameObject* key = nullptr;
        int count = 0;
    };
    size_t next(size_t i) const { return (i + 1) & (slots_.size() - 1); }
    size_t home(const GameObject* o) const {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(o) * 0x9E3779B97F4A7C15ull) >> 32) & (slots_.size() - 1);
    }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(std::max<size_t>(16, old.size() * 2), Slot{});
        for (const Slot& s : old) {
            if (!s.key) continue;
            size_t i = home(s.key);
            while (slots_[i].key) i = next(i);
            slots_[i] = s;
        }
    }
    std::vector<Slot> slots_;  // a power of two, at most half full
    size_t used_ = 0;
};

struct BodyState {
    PhysicsWorld* world = nullptr;   // while registered
    std::unique_ptr<BodyCompound> compound;
    std::unique_ptr<BodyObject> body;
    std::vector<Collider*> colliders;  // the compound's children, in child order
    std::vector<Collider*> members;    // every registered collider that reports this body, loose ones too
    std::vector<PartLink> links;       // parallel to colliders
    // Where Bullet keeps the compound's parts, their shapes and its tree of their bounds: a body's own are
    // made together and sit close, so the step asks for them a few bodies ahead. Empty when spread out.
    MemorySpan childSpan, shapeSpan, treeSpan;
    // The stages of asking for a body's parts ahead of following them, each for what the one before
    // brought in: its part list, then Bullet's parts and shapes, then the tree and the part transforms.
    void prefetchLinks() const {
        const char* at = reinterpret_cast<const char*>(links.data());
        MemorySpan{at, at + links.size() * sizeof(PartLink)}.prefetch();
    }
    void prefetchParts() const {
        childSpan.prefetch();
        shapeSpan.prefetch();
    }
    void prefetchTreeAndTransforms() const {
        treeSpan.prefetch();
        for (const PartLink& link : links) {
            __builtin_prefetch(link.transform);
            __builtin_prefetch(reinterpret_cast<const char*>(link.transform) + 64);
        }
    }
    bool direct = false;               // the one collider's shape is the body's shape (no compound)
    Vec3 comOffset{0.0f};              // centre of mass in the object's frame (unscaled)
    Pose written;                      // object pose after the last write-back or push
    Vec3 preStepVelocity{0.0f};
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool kinematic = false;
    bool useGravity = true;
    bool ccd = false;
    bool inWorld = false;
    int index = -1;                    // in Impl::bodies
};

struct SweepHit {
    float fraction = 1.0f;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    Collider* collider = nullptr;
};

// A contact found after a step, between two colliders (a has the lower id).
struct Touch {
    uint64_t key;
    Collider* a;
    Collider* b;
    Vec3 point;
    Vec3 normalOnA;  // towards a
    bool trigger;
};

struct Entry {
    bool trigger = false;
    Ref<Collider> a;
    Ref<Collider> b;
    Vec3 velocityA{0.0f};
    Vec3 velocityB{0.0f};
    std::vector<ContactPoint> contactsA;
};

struct PairFilter : btOverlapFilterCallback {
    const PhysicsWorld::Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

}  // namespace engine::physics_detail

namespace engine {

struct PhysicsWorld::Impl {
    explicit Impl(PhysicsWorld& owner);
    ~Impl();

    PhysicsWorld& owner;
    physics_detail::PairFilter filter;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<physics_detail::CrowdBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    unsigned layerMatrix[32];
    Vec3 gravity{0.0f, -9.81f, 0.0f};

    std::vector<Collider*> colliders;  // registered
    // Parallel to colliders: whether the step must look at it at all. kWatched: a mover's capsule, or a loose
    // collider in the Bullet world (compound parts are followed through their bodies); kReparented: its
    // object has moved to another parent since the last step, so it may now belong to another body.
    static constexpr uint8_t kWatched = 1;
    static constexpr uint8_t kReparented = 2;
    std::vector<uint8_t> watched;
    std::vector<RigidBody*> bodies;    // registered
    // Objects that hold a registered body: finding a collider's body looks at the components of those
    // objects only, not at every object up to the root (a crowd's parts are thousands).
    physics_detail::ObjectCounts bodiesOn;
    // Loose colliders placed since the Bullet world was last used. A template's parts are placed loose and
    // then taken by the body built after them; waiting keeps them from entering and leaving Bullet's tree.
    std::vector<Collider*> pending;
    std::vector<physics_detail::Touch> touches;
    std::vector<uint64_t> previousKeys;
    std::vector<uint64_t> currentKeys;
    std::vector<physics_detail::Entry> entries;
    // Pair traits are kept only while `pairsSteady` (from the step's first push to its entries being found);
    // any change to a collider or body there starts a new epoch.
    bool pairsSteady = false;
    uint64_t pairEpoch = 1;
    bool loggedBadRay = false;
    bool loggedBadStep = false;

    // Membership, called by the components.
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    // Its object moved to another parent: the next step checks which body it belongs to.
    void colliderReparented(Collider& c);
    void colliderChanged(Collider& c);
    void addBody(RigidBody& b);
    void removeBody(RigidBody& b);
    void bodyChanged(RigidBody& b);
    // Puts a loose collider where its transform is now.
    void placeLoose(Collider& c);
    // Brings the pending colliders into the Bullet world; called before anything reads it.
    void insertPending();

    // Rules shared by the broadphase, the dispatcher and the contact pass.
    bool pairAllowed(const btCollisionObject* a, const btCollisionObject* b) const;
    physics_detail::PairTraits traitsOf(const btCollisionObject* o) const;
    bool layersCollide(unsigned maskA, unsigned maskB) const;
    static Collider* colliderOf(const btCollisionObject* o, int childIndex);
    bool sweepMover(const btConvexShape& shape, const CharacterMover& mover, const btCollisionObject* self,
                    Vec3 from, Vec3 to, physics_detail::SweepHit& hit) const;
    // Normal of the surface a ray from `from` to `to` meets, seen as the mover sees the world.
    bool moverSurfaceNormal(const CharacterMover& mover, Vec3 from, Vec3 to, Vec3& normal) const;

    void pushTransforms(bool countIdle);
    void writeBack();
    void findEntries();
    void deliverEntries();

private:
    void buildShape(Collider& c);
    void leave(Collider& c);
    // Into the nearest body (rebuilt now unless it is `builtLater`), or loose where its transform puts it.
    void place(Collider& c, const RigidBody* builtLater = nullptr);
    RigidBody* nearestBody(const Collider& c) const;
    void rebuildBody(RigidBody& b);
    void followParts(RigidBody& b, const physics_detail::Pose& bodyPose);
    void setAwake(physics_detail::ColliderState& s, bool awake);
    Vec3 sideVelocity(const Collider& c) const;
};

}  // namespace engine
