#include "engine/physics/character_mover.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/bullet_detail.h"

namespace engine {

using namespace physics_detail;

namespace {

constexpr int kSlideIterations = 4;
constexpr float kMinMove = 1e-5f;
// Hits whose normal points this far down count as a ceiling when moving sideways.
constexpr float kCeilingNormalY = -0.1f;
// How far past a ground contact (away from the capsule's axis) the surface under it is sampled.
constexpr float kEdgeProbe = 0.02f;

}  // namespace

struct CharacterMover::Impl {
    std::unique_ptr<btCapsuleShape> shape;
    float shapeRadius = 0.0f;
    float shapeHeight = 0.0f;
    struct Hit {
        Ref<Collider> collider;
        Vec3 point;
        Vec3 normal;
    };
    std::vector<Hit> hits;  // this move's, one per collider
    std::vector<Ref<Component>> comps;
    bool loggedBadMotion = false;
    bool loggedBadShape = false;

    // The size the fields ask for, made sane.
    float r = 0.5f, h = 2.0f, step = 0.3f, skin = 0.08f, cosLimit = 0.7071f;
    Vec3 centre{0, 1, 0};
};

CharacterMover::CharacterMover() : impl_(std::make_unique<Impl>()) {}
CharacterMover::~CharacterMover() = default;

void CharacterMover::created() { collider(); }

void CharacterMover::destroyed() {
    if (CapsuleCollider* cap = capsule_.get()) {
        cap->mover_ = nullptr;  // it stays until destroyed, as a plain capsule
        if (&cap->gameObject() == &gameObject()) scene().destroy(*cap);
    }
}

CapsuleCollider& CharacterMover::collider() {
    if (CapsuleCollider* cap = capsule_.get()) return *cap;
    capsule_ = Ref<CapsuleCollider>(gameObject().addComponent<CapsuleCollider>(CapsuleCollider::MoverKey{}, *this));
    syncCollider();
    return *capsule_.get();
}

void CharacterMover::syncCollider() {
    Impl& m = *impl_;
    bool bad = !(std::isfinite(radius) && radius > 0.0f) || !(std::isfinite(height) && height > 0.0f) ||
               !std::isfinite(stepOffset) || !std::isfinite(slopeLimit) || !std::isfinite(skinWidth) ||
               !isFinite(center);
    if (bad && !m.loggedBadShape) {
        m.loggedBadShape = true;
        log::error("CharacterMover on '" + gameObject().name() +
                   "' has a non-positive or non-finite size; using the nearest sane values");
    }
    m.r = std::isfinite(radius) && radius > 0.0f ? radius : 0.5f;
    m.h = std::max(std::isfinite(height) && height > 0.0f ? height : 2.0f, 2.0f * m.r);
    m.step = std::isfinite(stepOffset) ? std::clamp(stepOffset, 0.0f, m.h) : 0.3f;
    m.skin = std::isfinite(skinWidth) ? std::clamp(skinWidth, 0.001f, 0.5f * m.r) : 0.08f;
    m.cosLimit = std::cos(glm::radians(std::isfinite(slopeLimit) ? std::clamp(slopeLimit, 0.0f, 90.0f) : 45.0f));
    m.centre = isFinite(center) ? center : Vec3(0, 1, 0);
    if (CapsuleCollider* cap = capsule_.get()) {
        cap->setRadius(m.r);
        cap->setHeight(m.h);
        cap->setCenter(m.centre);
    }
}

namespace {

// One move's sweeps: up by the step height, across with sliding, then down onto what is under the capsule.
class MovePass {
public:
    struct Setup {
        const PhysicsWorld::Impl& world;
        const CharacterMover& mover;
        const btCapsuleShape& shape;
        const btCollisionObject* self;  // the mover's own capsule, never in its way
        Vec3 origin;                    // the capsule's centre before the move
        float height;                   // the capsule's total height in the world
        float step, skin, cosLimit;
        Vec3 across;                    // the horizontal part of the motion
        float vertical;
    };
    struct Hit {
        Collider* collider;
        Vec3 point;
        Vec3 normal;
    };

    explicit MovePass(const Setup& s) : s_(s), startBottom_(s.origin.y - 0.5f * s.height) {}

    // Returns false when a step-up ended on something that is no floor (a steep slope, or an edge higher
    // than the step): the move is then made again without stepping.
    bool run(bool allowStep) {
        p_ = s_.origin;
        flags_ = CollisionNone;
        hits_.clear();
        const float raisedStep = up(allowStep);
        slideAcross();
        return down(raisedStep);
    }

    Vec3 position() const { return p_; }
    unsigned flags() const { return flags_; }
    const std::vector<Hit>& hits() const { return hits_; }

private:
    bool sweep(Vec3 to, SweepHit& hit) const { return s_.world.sweepMover(s_.shape, s_.mover, s_.self, p_, to, hit); }

    // Each collider is reported once per move, where it was first touched.
    void note(const SweepHit& hit) {
        for (auto& k : hits_)
            if (k.collider == hit.collider) return;
        hits_.push_back({hit.collider, hit.point, hit.normal});
    }

    // Lifts by the step height (when walking, not jumping) plus any upward motion; returns the step part.
    float up(bool allowStep) {
        const float stepUp = allowStep && glm::length(s_.across) > kMinMove && s_.vertical <= 0.0f ? s_.step : 0.0f;
        const float up = stepUp + std::max(0.0f, s_.vertical);
        if (up <= kMinMove) return 0.0f;
        SweepHit hit;
        float travel = up;
        if (sweep(p_ + Vec3(0, up, 0), hit)) {
            travel = std::max(0.0f, hit.fraction * up - s_.skin);
            flags_ |= CollidedAbove;
            note(hit);
        }
        p_.y += travel;
        return stepUp > 0.0f ? std::min(travel, stepUp) : 0.0f;
    }

    // Slides along what is hit, keeping the part of the motion parallel to it. Climbing is left to the
    // step-up, so every side hit acts as an upright wall.
    void slideAcross() {
        Vec3 remaining = s_.across;
        for (int i = 0; i < kSlideIterations; ++i) {
            float dist = glm::length(remaining);
            if (dist <= kMinMove) return;
            Vec3 dir = remaining / dist;
            SweepHit hit;
            if (!sweep(p_ + remaining, hit)) {
                p_ += remaining;
                return;
            }
            float travel = std::max(0.0f, hit.fraction * dist - s_.skin);
            p_ += dir * travel;
            note(hit);
            flags_ |= hit.normal.y < kCeilingNormalY ? CollidedAbove : CollidedSides;
            Vec3 n(hit.normal.x, 0.0f, hit.normal.z);
            float len = glm::length(n);
            if (len < 1e-4f) return;
            n /= len;
            Vec3 left = remaining - dir * travel;
            remaining = left - n * glm::dot(left, n);
            if (glm::dot(remaining, s_.across) <= 0.0f) return;  // would turn back
        }
    }

    // Undoes the step lift and falls, probing a little further so resting on the ground counts.
    bool down(float raisedStep) {
        const float down = raisedStep + std::max(0.0f, -s_.vertical);
        const float probe = down + 2.0f * s_.skin;
        SweepHit ground;
        if (!sweep(p_ - Vec3(0, probe, 0), ground)) {
            p_.y -= down;
            return true;
        }
        const float dist = ground.fraction * probe;
        const float drop = std::clamp(dist - s_.skin, 0.0f, down);
        p_.y -= drop;
        if (dist - drop > 1.5f * s_.skin) return true;  // still above it: not touching
        const Vec3 surface = surfaceUnder(ground);
        const bool floorLike =
            surface.y >= s_.cosLimit && (raisedStep == 0.0f || ground.point.y <= startBottom_ + s_.step);
        if (!floorLike && raisedStep > 0.0f) return false;
        note(ground);
        if (floorLike) {
            flags_ |= CollidedBelow;
            return true;
        }
        flags_ |= CollidedSides;
        slideDownSlope(ground.normal, down - drop);
        return true;
    }

    // The surface's own normal, not the contact's: on a step's edge the capsule touches at a slant.
    Vec3 surfaceUnder(const SweepHit& ground) const {
        Vec3 away(ground.point.x - p_.x, 0.0f, ground.point.z - p_.z);
        float len = glm::length(away);
        Vec3 at = ground.point + (len > 1e-4f ? away / len * kEdgeProbe : Vec3(0.0f));
        Vec3 n;
        if (s_.world.moverSurfaceNormal(s_.mover, at + Vec3(0, 4 * kEdgeProbe, 0), at - Vec3(0, 4 * kEdgeProbe, 0), n))
            return n;
        return ground.normal;
    }

    // Too steep to stand on: the rest of the fall slides down the slope.
    void slideDownSlope(Vec3 normal, float fallLeft) {
        Vec3 fall(0.0f, -fallLeft, 0.0f);
        Vec3 slide = fall - normal * glm::dot(fall, normal);
        float len = glm::length(slide);
        if (len <= kMinMove) return;
        SweepHit hit;
        if (sweep(p_ + slide, hit)) {
            p_ += slide / len * std::max(0.0f, hit.fraction * len - s_.skin);
            note(hit);
        } else {
            p_ += slide;
        }
    }

    const Setup& s_;
    const float startBottom_;
    Vec3 p_{0.0f};
    unsigned flags_ = CollisionNone;
    std::vector<Hit> hits_;
};

}  // namespace

unsigned CharacterMover::move(Vec3 motion) {
    motion = checkedMotion(motion);
    PhysicsWorld& world = PhysicsWorld::of(scene());
    CapsuleCollider& cap = collider();
    syncCollider();
    world.impl().insertPending();
    Transform& t = transform();
    const Vec3 scale = glm::abs(t.lossyScale());
    const btCapsuleShape& shape = fitShape(scale);
    const Vec3 start = t.position();
    const Vec3 offset = t.rotation() * (impl_->centre * scale);

    const MovePass::Setup setup{world.impl(),
                                *this,
                                shape,
                                cap.detail().objectInWorld ? cap.detail().object.get() : nullptr,
                                start + offset,
                                impl_->shapeHeight,
                                impl_->step,
                                impl_->skin,
                                impl_->cosLimit,
                                Vec3(motion.x, 0.0f, motion.z),
                                motion.y};
    MovePass pass(setup);
    if (!pass.run(true)) pass.run(false);

    t.setPosition(pass.position() - offset);
    velocity_ = velocityOver(t.position() - start);
    flags_ = pass.flags();
    world.impl().placeLoose(cap);
    impl_->hits.clear();
    for (const MovePass::Hit& h : pass.hits()) impl_->hits.push_back({Ref<Collider>(h.collider), h.point, h.normal});
    deliverHits(motion);
    return flags_;
}

Vec3 CharacterMover::checkedMotion(Vec3 motion) {
    if (isFinite(motion)) return motion;
    if (!impl_->loggedBadMotion) {
        impl_->loggedBadMotion = true;
        log::error("CharacterMover::move on '" + gameObject().name() + "': motion is not finite; not moved");
    }
    return Vec3(0.0f);
}

const btCapsuleShape& CharacterMover::fitShape(Vec3 scale) {
    Impl& m = *impl_;
    const float r = std::max(m.r * std::max(scale.x, scale.z), 0.001f);
    const float h = std::max(m.h * scale.y, 2.0f * r);
    if (!m.shape || m.shapeRadius != r || m.shapeHeight != h) {
        m.shape = std::make_unique<btCapsuleShape>(r, h - 2.0f * r);
        m.shapeRadius = r;
        m.shapeHeight = h;
    }
    return *m.shape;
}

Vec3 CharacterMover::velocityOver(Vec3 moved) const {
    const Time& time = scene().time();
    // Inside the physics loop of a frame the step is the fixed one; otherwise the frame's.
    const bool inPhysics = time.fixedTime + time.fixedDeltaTime <= time.time + 1e-9;
    const float dt = inPhysics ? time.fixedDeltaTime : time.deltaTime;
    return dt > 0.0f ? moved / dt : Vec3(0.0f);
}

void CharacterMover::deliverHits(Vec3 motion) {
    Impl& m = *impl_;
    if (m.hits.empty()) return;
    // Taken out while delivering: a handler may move this mover again.
    std::vector<Impl::Hit> hits;
    hits.swap(m.hits);
    std::vector<Ref<Component>> comps;
    comps.swap(m.comps);
    comps.clear();
    for (auto& c : gameObject().components()) comps.emplace_back(c.get());
    const float length = glm::length(motion);
    const Vec3 direction = length > 0.0f ? motion / length : Vec3(0.0f);
    for (size_t i = 0; i < hits.size(); ++i) {
        for (auto& r : comps) {
            Collider* other = hits[i].collider.get();
            if (!other) break;
            Component* c = r.get();
            if (!c || !c->isActiveAndEnabled()) continue;
            MoverHit mh{this, other, hits[i].point, hits[i].normal, direction, length};
            ComponentHooks::moverHit(*c, mh);
        }
    }
    hits.clear();
    comps.clear();
    if (m.hits.empty()) m.hits.swap(hits);
    if (m.comps.empty()) m.comps.swap(comps);
}

}  // namespace engine
