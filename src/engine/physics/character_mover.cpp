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

unsigned CharacterMover::move(Vec3 motion) {
    Impl& m = *impl_;
    if (!isFinite(motion)) {
        if (!m.loggedBadMotion) {
            m.loggedBadMotion = true;
            log::error("CharacterMover::move on '" + gameObject().name() + "': motion is not finite; not moved");
        }
        motion = Vec3(0.0f);
    }
    PhysicsWorld& world = PhysicsWorld::of(scene());
    const PhysicsWorld::Impl& wi = world.impl();
    CapsuleCollider& cap = collider();
    syncCollider();

    Transform& t = transform();
    const Vec3 scale = glm::abs(t.lossyScale());
    const float r = std::max(m.r * std::max(scale.x, scale.z), 0.001f);
    const float h = std::max(m.h * scale.y, 2.0f * r);
    if (!m.shape || m.shapeRadius != r || m.shapeHeight != h) {
        m.shape = std::make_unique<btCapsuleShape>(r, h - 2.0f * r);
        m.shapeRadius = r;
        m.shapeHeight = h;
    }
    const float skin = m.skin;
    const Vec3 start = t.position();
    const Vec3 offset = t.rotation() * (m.centre * scale);
    const btCollisionObject* self = cap.detail().objectInWorld ? cap.detail().object.get() : nullptr;
    const Vec3 origin = start + offset;
    const float startBottom = origin.y - 0.5f * h;
    Vec3 p = origin;
    unsigned flags = CollisionNone;

    auto sweep = [&](Vec3 to, SweepHit& hit) { return wi.sweepMover(*m.shape, *this, self, p, to, hit); };
    auto note = [&](const SweepHit& hit) {
        for (auto& k : m.hits)
            if (k.collider.get() == hit.collider) return;
        m.hits.push_back({Ref<Collider>(hit.collider), hit.point, hit.normal});
    };

    const Vec3 across(motion.x, 0.0f, motion.z);
    const float vertical = motion.y;

    // Up, across, down. Returns false when a step-up ended on something that is no floor (a steep slope,
    // or an edge higher than the step): the move is then made again without stepping.
    auto run = [&](bool allowStep) {
        p = origin;
        flags = CollisionNone;
        m.hits.clear();

        // Up: lift by the step height (when walking, not jumping) plus any upward motion.
        const float stepUp = allowStep && glm::length(across) > kMinMove && vertical <= 0.0f ? m.step : 0.0f;
        float raisedStep = 0.0f;
        if (float up = stepUp + std::max(0.0f, vertical); up > kMinMove) {
            SweepHit hit;
            float travel = up;
            if (sweep(p + Vec3(0, up, 0), hit)) {
                travel = std::max(0.0f, hit.fraction * up - skin);
                flags |= CollidedAbove;
                note(hit);
            }
            p.y += travel;
            raisedStep = stepUp > 0.0f ? std::min(travel, stepUp) : 0.0f;
        }

        // Across: slide along what is hit, keeping the part of the motion parallel to it. Climbing is left
        // to the step-up, so every side hit acts as an upright wall.
        Vec3 remaining = across;
        for (int i = 0; i < kSlideIterations; ++i) {
            float dist = glm::length(remaining);
            if (dist <= kMinMove) break;
            Vec3 dir = remaining / dist;
            SweepHit hit;
            if (!sweep(p + remaining, hit)) {
                p += remaining;
                break;
            }
            float travel = std::max(0.0f, hit.fraction * dist - skin);
            p += dir * travel;
            note(hit);
            flags |= hit.normal.y < kCeilingNormalY ? CollidedAbove : CollidedSides;
            Vec3 n(hit.normal.x, 0.0f, hit.normal.z);
            float len = glm::length(n);
            if (len < 1e-4f) break;
            n /= len;
            Vec3 left = remaining - dir * travel;
            remaining = left - n * glm::dot(left, n);
            if (glm::dot(remaining, across) <= 0.0f) break;  // would turn back
        }

        // Down: undo the step lift and fall, probing a little further so resting on the ground counts.
        const float down = raisedStep + std::max(0.0f, -vertical);
        const float probe = down + 2.0f * skin;
        SweepHit ground;
        if (!sweep(p - Vec3(0, probe, 0), ground)) {
            p.y -= down;
            return true;
        }
        const float dist = ground.fraction * probe;
        const float drop = std::clamp(dist - skin, 0.0f, down);
        p.y -= drop;
        if (dist - drop > 1.5f * skin) return true;  // still above it: not touching
        // Judge the surface, not the contact normal: on a step's edge the capsule touches at a slant.
        Vec3 surface = ground.normal;
        {
            Vec3 away(ground.point.x - p.x, 0.0f, ground.point.z - p.z);
            float len = glm::length(away);
            Vec3 at = ground.point + (len > 1e-4f ? away / len * kEdgeProbe : Vec3(0.0f));
            Vec3 n;
            if (wi.moverSurfaceNormal(*this, at + Vec3(0, 4 * kEdgeProbe, 0), at - Vec3(0, 4 * kEdgeProbe, 0), n))
                surface = n;
        }
        const bool floorLike = surface.y >= m.cosLimit &&
                               (raisedStep == 0.0f || ground.point.y <= startBottom + m.step);
        if (!floorLike && raisedStep > 0.0f) return false;
        note(ground);
        if (floorLike) {
            flags |= CollidedBelow;
            return true;
        }
        // Too steep to stand on: slide the rest of the fall down the slope.
        flags |= CollidedSides;
        Vec3 fall(0.0f, -(down - drop), 0.0f);
        Vec3 slide = fall - ground.normal * glm::dot(fall, ground.normal);
        float len = glm::length(slide);
        SweepHit hit;
        if (len > kMinMove) {
            if (sweep(p + slide, hit)) {
                p += slide / len * std::max(0.0f, hit.fraction * len - skin);
                note(hit);
            } else {
                p += slide;
            }
        }
        return true;
    };
    if (!run(true)) run(false);

    t.setPosition(p - offset);
    const Vec3 moved = t.position() - start;
    const Time& time = scene().time();
    // Inside the physics loop of a frame the step is the fixed one; otherwise the frame's.
    const bool inPhysics = time.fixedTime + time.fixedDeltaTime <= time.time + 1e-9;
    const float dt = inPhysics ? time.fixedDeltaTime : time.deltaTime;
    velocity_ = dt > 0.0f ? moved / dt : Vec3(0.0f);
    flags_ = flags;
    world.impl().placeLoose(cap);

    if (!m.hits.empty()) {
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
    return flags;
}

}  // namespace engine
