/*
 * Plays keyframed clips on an Animator's object and the objects it finds by path, with one current
 * state, at most one fade to a next state, and transitions driven by named parameters. Set-up
 * calls store data and clear bound_; bind() then turns paths, parameter names and state names into
 * indexes. Each frameTick() binds if needed, advances the clocks, finishes a fade, checks
 * transitions and writes the blended pose. Clips and bind plans are shared through two per-scene
 * systems, and an index into plan_->paths is the same index in targets_ and the pose lists.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine {

namespace {

const char* typeName(Animator::ParameterType t) {
    switch (t) {
        case Animator::ParameterType::Bool: return "a bool";
        case Animator::ParameterType::Int: return "an integer";
        case Animator::ParameterType::Float: return "a float";
    }
    return "?";
}

float ease(float f, KeyInterpolation mode) { return mode == KeyInterpolation::Smooth ? f * f * (3.0f - 2.0f * f) : f; }

// The keys around t and how far t lies between them; false when there are no keys.
template <class Key>
bool bracket(const std::vector<Key>& keys, float t, KeyInterpolation mode, const Key*& a, const Key*& b, float& f) {
    if (keys.empty()) return false;
    // Needs keys sorted by time. With keys at 0, 1 and 2, t = 1.5 gives the pair 1 and 2 with f =
    // 0.5 before easing; t = 1 gives the same pair with f = 0. Of several keys sharing one time
    // the last starts the next span, which makes a jump.
    auto after = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
    if (after == keys.begin()) {
        // Outside the keys the nearest one is held: both pointers name it, which sampleQuat()
        // takes as the sign that there is no pair to look up.
        a = b = &keys.front();
        f = 0.0f;
    } else if (after == keys.end()) {
        a = b = &keys.back();
        f = 0.0f;
    } else {
        a = &*(after - 1);
        b = &*after;
        const float span = b->time - a->time;
        f = ease(span > 0.0f ? (t - a->time) / span : 1.0f, mode);
    }
    return true;
}

// Without keys, out is left as it was, so the rest pose put there beforehand shows through.
bool sampleVec3(const std::vector<Vec3Key>& keys, float t, KeyInterpolation mode, Vec3& out) {
    const Vec3Key *a, *b;
    float f;
    if (!bracket(keys, t, mode, a, b, f)) return false;
    out = lerp(a->value, b->value, f);
    return true;
}

}  // namespace

// What slerp works out from a pair of keys alone, kept so a frame only takes the two sines that hang on
// the time: the same operations on the same values as slerp, so the same pose to the bit.
struct RotationArc {
    Quat to;  // the second key, negated when that is the shorter way
    float angle = 0.0f;
    float sinAngle = 0.0f;
    bool straight = false;  // so close that slerp mixes linearly
};

namespace {

RotationArc arcBetween(const Quat& x, const Quat& y) {
    RotationArc arc;
    arc.to = y;
    float cosTheta = glm::dot(x, y);
    if (cosTheta < 0.0f) {
        // A quaternion and its negative are the same rotation; flipping the one on the far side
        // keeps the turn to at most half a circle.
        arc.to = -y;
        cosTheta = -cosTheta;
    }
    // Nearly equal keys have a sine near 0, and alongArc() divides by it.
    arc.straight = cosTheta > 1.0f - glm::epsilon<float>();
    if (!arc.straight) {
        arc.angle = std::acos(cosTheta);
        arc.sinAngle = std::sin(arc.angle);
    }
    return arc;
}

// slerp(x, arc's second key, a), normalized as engine::slerp leaves it.
Quat alongArc(const Quat& x, const RotationArc& arc, float a) {
    a = clamp01(a);
    const Quat& z = arc.to;
    if (arc.straight)
        return glm::normalize(Quat(glm::mix(x.w, z.w, a), glm::mix(x.x, z.x, a), glm::mix(x.y, z.y, a), glm::mix(x.z, z.z, a)));
    return glm::normalize((std::sin((1.0f - a) * arc.angle) * x + std::sin(a * arc.angle) * z) / arc.sinAngle);
}

// `arcs`: one per pair of neighbouring keys, or null to work each out as it comes.
bool sampleQuat(const std::vector<QuatKey>& keys, float t, KeyInterpolation mode, const RotationArc* arcs, Quat& out) {
    const QuatKey *a, *b;
    float f;
    if (!bracket(keys, t, mode, a, b, f)) return false;
    // Entry i of arcs belongs to keys i and i + 1, so the offset of a picks it; the last key has
    // no entry and is a only when a == b.
    out = arcs && a != b ? alongArc(a->value, arcs[a - keys.data()], f) : slerp(a->value, b->value, f);
    return true;
}

template <class Key>
void sortKeys(std::vector<Key>& keys) {
    // Stable, so keys sharing a time keep the order they were given in, which decides the one
    // bracket() picks.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& x, const Key& y) { return x.time < y.time; });
}

template <class Key>
float lastKeyTime(const std::vector<Key>& keys, float t) {
    return keys.empty() ? t : std::max(t, keys.back().time);
}

template <class Key>
bool sameKeys(const std::vector<Key>& a, const std::vector<Key>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Key& x, const Key& y) { return x.time == y.time && x.value == y.value; });
}
bool sameTrack(const KeyedTrack& a, const KeyedTrack& b) {
    return a.path == b.path && sameKeys(a.position, b.position) && sameKeys(a.rotation, b.rotation) &&
           sameKeys(a.scale, b.scale);
}
bool sameClip(const KeyedClip& a, const KeyedClip& b) {
    return a.name == b.name && a.length == b.length && a.loop == b.loop && a.interpolation == b.interpolation &&
           std::equal(a.tracks.begin(), a.tracks.end(), b.tracks.begin(), b.tracks.end(), sameTrack);
}

// One copy of each clip per scene. A crowd's animators are given the same clips one by one; shared, the
// keys a frame samples stay in a few cache lines instead of one copy per animator all over the heap.
class ClipShelf : public SceneSystem {
public:
    static ClipShelf& of(Scene& scene) {
        if (auto* s = scene.system<ClipShelf>()) return *s;
        return scene.addSystem(std::make_unique<ClipShelf>());
    }
    // Returns an equal clip already on the shelf, or puts this one there. The clip must not be
    // null. Giving equal clips one pointer also lets sameClips() recognise a crowd's state tables
    // by pointer alone.
    std::shared_ptr<const KeyedClip> share(std::shared_ptr<const KeyedClip> clip) {
        std::vector<std::weak_ptr<const KeyedClip>>& same = byName_[clip->name];
        for (auto it = same.begin(); it != same.end();) {
            std::shared_ptr<const KeyedClip> held = it->lock();
            if (!held) {
                it = same.erase(it);  // every animator that had it is gone
                continue;
            }
            if (sameClip(*held, *clip)) return held;
            ++it;
        }
        same.push_back(clip);
        return clip;
    }

private:
    // Weak, so the shelf keeps no clip alive; entries whose clip is gone are dropped as share()
    // passes them.
    std::unordered_map<std::string, std::vector<std::weak_ptr<const KeyedClip>>> byName_;
};

}  // namespace

// How one list of clips binds: the paths its tracks name, in the order first named, and each track's index
// among them. Animators given the same clips (a crowd's) bind alike: the first works it out, the others
// take it from here and only look their objects up.
struct AnimatorBindPlan {
    std::vector<std::shared_ptr<const KeyedClip>> clips;  // held, so the pointers compared stay these clips'
    std::vector<std::string> paths;
    std::vector<size_t> namedBy;     // per path: the state whose clip named it first
    std::vector<int> trackTargets;   // per state, per track: index into paths
    std::vector<size_t> firstTrack;  // per state: into trackTargets
    std::vector<size_t> firstArc;    // per state, per track (as trackTargets): into arcs
    std::vector<RotationArc> arcs;   // per track, per pair of neighbouring rotation keys
};

namespace {

// The plan of `states`, going on from the paths of a plan already bound (whose targets are kept).
std::shared_ptr<const AnimatorBindPlan> makePlan(const std::vector<AnimatorStates::Entry>& entries,
                                                 const AnimatorBindPlan* before) {
    auto plan = std::make_shared<AnimatorBindPlan>();
    if (before) {
        // Earlier paths go first so that targets already bound keep their indexes. Their namedBy
        // entries are fillers, since bind() reads namedBy only for paths it adds targets for.
        plan->paths = before->paths;
        plan->namedBy.assign(before->paths.size(), 0);
    }
    // Example: state 0 names hip and arm, state 1 names arm and head. Then paths is hip, arm,
    // head; trackTargets is 0, 1, 1, 2; firstTrack is 0, 2; and namedBy is 0, 0, 1.
    for (size_t s = 0; s < entries.size(); ++s) {
        const KeyedClip& clip = *entries[s].clip;
        plan->clips.push_back(entries[s].clip);
        plan->firstTrack.push_back(plan->trackTargets.size());
        for (const KeyedTrack& track : clip.tracks) {
            int found = -1;
            for (size_t i = 0; i < plan->paths.size(); ++i)
                if (plan->paths[i] == track.path) found = static_cast<int>(i);
            if (found < 0) {
                found = static_cast<int>(plan->paths.size());
                plan->paths.push_back(track.path);
                plan->namedBy.push_back(s);
            }
            plan->trackTargets.push_back(found);
            // Noted before the arcs are added. A track with n rotation keys adds n - 1 arcs, and
            // one with no key or a single key adds none.
            plan->firstArc.push_back(plan->arcs.size());
            for (size_t k = 1; k < track.rotation.size(); ++k)
                plan->arcs.push_back(arcBetween(track.rotation[k - 1].value, track.rotation[k].value));
        }
    }
    return plan;
}

bool sameClips(const AnimatorBindPlan& plan, const std::vector<AnimatorStates::Entry>& entries) {
    return std::equal(plan.clips.begin(), plan.clips.end(), entries.begin(), entries.end(),
                      [](const std::shared_ptr<const KeyedClip>& c, const AnimatorStates::Entry& e) { return c == e.clip; });
}

// The plans of the scene's own state tables: a crowd whose animators were each given the states one by one
// still binds once.
class BindPlans : public SceneSystem {
public:
    static BindPlans& of(Scene& scene) {
        if (auto* s = scene.system<BindPlans>()) return *s;
        return scene.addSystem(std::make_unique<BindPlans>());
    }
    std::shared_ptr<const AnimatorBindPlan> find(const std::vector<AnimatorStates::Entry>& entries) const {
        for (const auto& p : plans_)
            if (sameClips(*p, entries)) return p;
        return nullptr;
    }
    void keep(std::shared_ptr<const AnimatorBindPlan> plan) {
        // The oldest plan goes first. Animators and state tables hold plans by shared pointer, so
        // one dropped here stays valid for them.
        if (plans_.size() >= kKept) plans_.erase(plans_.begin());
        plans_.push_back(std::move(plan));
    }

private:
    static constexpr size_t kKept = 8;  // a scene has a few kinds of rig
    std::vector<std::shared_ptr<const AnimatorBindPlan>> plans_;
};

const std::shared_ptr<const AnimatorStates>& noStates() {
    static const std::shared_ptr<const AnimatorStates> none = std::make_shared<const AnimatorStates>();
    return none;
}

}  // namespace

// --- the state table ---

void AnimatorStates::add(AnimatorState state, std::shared_ptr<const KeyedClip> clip) {
    // An empty clip takes the place of null, so later code can dereference every entry's clip. A
    // clip passed in must have been through prepareClip(), as sampling relies on sorted keys.
    if (!clip) clip = Animator::prepareClip({});
    Entry e;
    e.keyed = std::any_of(clip->tracks.begin(), clip->tracks.end(), [](const KeyedTrack& t) {
        return !t.position.empty() || !t.rotation.empty() || !t.scale.empty();
    });
    // A bad speed is replaced here but remembered, as the table has no object to name in the log;
    // reportState() does that for each Animator.
    e.badSpeed = !std::isfinite(state.speed);
    e.speed = e.badSpeed ? 1.0f : state.speed;
    e.name = std::move(state.name);
    e.speedParameter = std::move(state.speedParameter);
    e.hash = std::hash<std::string_view>{}(e.name);
    e.clip = std::move(clip);
    int parameter = -1;
    if (!e.speedParameter.empty()) {
        auto it = std::find(speedParameters_.begin(), speedParameters_.end(), e.speedParameter);
        // States scaled by the same parameter share a slot. For a new name the distance to end()
        // is the size before the push, which is the index it gets.
        parameter = static_cast<int>(it - speedParameters_.begin());
        if (it == speedParameters_.end()) speedParameters_.push_back(e.speedParameter);
    }
    const int i = indexOf(e.name);
    if (i >= 0) {
        // Replacing in place keeps the index of this and every other state, which current_ and
        // next_ hold.
        entries_[static_cast<size_t>(i)] = std::move(e);
        speedParameterOf_[static_cast<size_t>(i)] = parameter;
    } else {
        entries_.push_back(std::move(e));
        speedParameterOf_.push_back(parameter);
    }
    // The plan was made for the former list of clips; bind() finds or makes another.
    plan_.reset();
}

int AnimatorStates::indexOf(std::string_view name) const {
    const size_t hash = std::hash<std::string_view>{}(name);
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].hash == hash && entries_[i].name == name) return static_cast<int>(i);
    return -1;
}

// --- set-up ---

Animator::Animator() : states_(noStates()) {}

std::shared_ptr<const KeyedClip> Animator::prepareClip(KeyedClip clip) {
    float last = 0.0f;
    for (KeyedTrack& track : clip.tracks) {
        sortKeys(track.position);
        sortKeys(track.rotation);
        sortKeys(track.scale);
        last = lastKeyTime(track.position, lastKeyTime(track.rotation, lastKeyTime(track.scale, last)));
    }
    // Written as a negation so that NaN also takes the last key's time. A valid length is kept as
    // given, even when it is shorter than the keys.
    if (!(clip.length > 0.0f) || !std::isfinite(clip.length)) clip.length = last;
    return std::make_shared<const KeyedClip>(std::move(clip));
}

// Copy on write: a table given to setStates() may serve many Animators, so the first addState()
// copies it and later ones change that copy. From then on own_ and states_ point at the same
// table.
AnimatorStates& Animator::ownStates() {
    if (!own_) {
        own_ = std::make_shared<AnimatorStates>(*states_);
        states_ = own_;
    }
    return *own_;
}

void Animator::reportState(const AnimatorStates::Entry& e) const {
    if (!e.keyed)
        log::info("Animator on '" + gameObject().name() + "': clip \"" + e.clip->name + "\" of state \"" + e.name +
                  "\" has no keys; the state holds the rest pose");
    if (e.badSpeed)
        log::error("Animator on '" + gameObject().name() + "': state \"" + e.name +
                   "\" has a speed that is not a number; using 1");
}

void Animator::addState(AnimatorState state) {
    // A statement of its own, because the order in which arguments are set up is unspecified:
    // state could be moved from before its clip was read.
    std::shared_ptr<const KeyedClip> prepared = prepareClip(std::move(state.clip));
    addState(std::move(state), ClipShelf::of(scene()).share(std::move(prepared)));
}

void Animator::addState(AnimatorState state, std::shared_ptr<const KeyedClip> clip) {
    const std::string name = state.name;
    AnimatorStates& own = ownStates();
    own.add(std::move(state), std::move(clip));
    reportState(own.entries_[static_cast<size_t>(own.indexOf(name))]);
    bound_ = false;
}

void Animator::setStates(std::shared_ptr<const AnimatorStates> states) {
    states_ = states ? std::move(states) : noStates();
    own_.reset();
    for (const AnimatorStates::Entry& e : states_->entries_) reportState(e);
    bound_ = false;
}

void Animator::addTransition(AnimatorTransition transition) {
    transitions_.push_back(std::move(transition));
    bound_ = false;
}

void Animator::addParameter(std::string name, ParameterType type, float value) {
    for (Parameter& p : parameters_) {
        if (p.name == name) {
            p.type = type;
            p.value = value;
            bound_ = false;
            return;
        }
    }
    parameters_.push_back({std::move(name), type, value});
    bound_ = false;
}

void Animator::addBool(std::string name, bool value) { addParameter(std::move(name), ParameterType::Bool, value ? 1.0f : 0.0f); }
void Animator::addInteger(std::string name, int value) {
    addParameter(std::move(name), ParameterType::Int, static_cast<float>(value));
}
void Animator::addFloat(std::string name, float value) {
    addParameter(std::move(name), ParameterType::Float, std::isfinite(value) ? value : 0.0f);
}

bool Animator::hasParameter(std::string_view name) const {
    return std::any_of(parameters_.begin(), parameters_.end(), [&](const Parameter& p) { return p.name == name; });
}

// The key's prefix gives the kind of complaint, so one name can be reported both as a missing
// state and as a missing parameter. play(), crossFade() and bind() share the prefix for states:
// the first to complain silences the others for that name.
void Animator::reportOnce(const std::string& key, const std::string& line) const {
    // Once per name: a missing parameter set every tick would otherwise flood the log.
    if (std::find(reported_.begin(), reported_.end(), key) != reported_.end()) return;
    reported_.push_back(key);
    log::error("Animator on '" + gameObject().name() + "' " + line);
}

// Returns -1 after reporting when the name is unknown or has another type; callers take that as no
// parameter. The argument what is the verb put into the message.
int Animator::parameterIndex(std::string_view name, ParameterType type, const char* what) const {
    for (size_t i = 0; i < parameters_.size(); ++i) {
        if (parameters_[i].name != name) continue;
        if (parameters_[i].type == type) return static_cast<int>(i);
        reportOnce("type:" + std::string(name),
                   std::string("cannot ") + what + " parameter \"" + std::string(name) + "\" as " + typeName(type) +
                       ": it is " + typeName(parameters_[i].type));
        return -1;
    }
    reportOnce("param:" + std::string(name),
               std::string("cannot ") + what + " parameter \"" + std::string(name) + "\": it has no such parameter");
    return -1;
}

// --- binding ---

void Animator::addTarget(const std::string& path, const std::string& clipName) {
    Target t;
    GameObject* o = path.empty() ? &gameObject() : gameObject().find(path);
    if (o) {
        t.object = o;
        t.restPosition = o->transform().localPosition();
        t.restRotation = o->transform().localRotation();
        t.restScale = o->transform().localScale();
    } else {
        reportOnce("path:" + path, "has no object \"" + path + "\" for clip \"" + clipName + "\"; that track is skipped");
    }
    // Pushed even when no object was found, so that the index still matches paths.
    targets_.push_back(t);
    // A changed count makes applyPose() look the handles up again before it uses the new target.
    foundAt_ = ~uint64_t{0};
}

// The first bind looks for a plan in three places: the state table, the scene's recent plans, then
// makePlan(). Once targets exist, the Animator gets a plan of its own that continues from the
// present one, since a shared plan could order the paths differently.
void Animator::bind() {
    // Targets already known keep the rest pose they had when first seen, not the pose animated since.
    const std::vector<AnimatorStates::Entry>& entries = states_->entries_;
    if (targets_.empty()) {
        std::shared_ptr<const AnimatorBindPlan> plan = states_->plan_;
        if (!plan) {
            BindPlans& plans = BindPlans::of(scene());
            plan = plans.find(entries);
            if (!plan) {
                plan = makePlan(entries, nullptr);
                plans.keep(plan);
            }
            states_->plan_ = plan;
        }
        plan_ = std::move(plan);
    } else {
        plan_ = makePlan(entries, plan_.get());
    }
    for (size_t i = targets_.size(); i < plan_->paths.size(); ++i)
        addTarget(plan_->paths[i], entries[plan_->namedBy[i]].clip->name);

    speedParameters_.clear();
    // Same order as the table's list, so speedOf() can go from a state's slot to a parameter; -1
    // marks one that is missing or not a float.
    for (const std::string& name : states_->speedParameters_)
        speedParameters_.push_back(parameterIndex(name, ParameterType::Float, "scale by"));

    boundTransitions_.clear();
    boundConditions_.clear();
    for (const AnimatorTransition& t : transitions_) {
        // Here -1 in from means any state, so a name that was given but not found must be dropped
        // below rather than bound, or it would match everywhere.
        const int from = t.from.empty() ? -1 : indexOf(t.from);
        const int to = indexOf(t.to);
        if ((!t.from.empty() && from < 0) || to < 0) {
            const std::string& missing = to < 0 ? t.to : t.from;
            reportOnce("state:" + missing, "has no state \"" + missing + "\" for the transition \"" + t.from +
                                               "\" -> \"" + t.to + "\"; it is left out");
            continue;
        }
        // The conditions of all transitions lie in one list: with 2 for the first and 1 for the
        // second, the second starts at 2. A duration that is not finite becomes 0, an immediate
        // switch.
        BoundTransition b{from, to, boundConditions_.size(), t.conditions.size(), t.hasExitTime, t.exitTime,
                          std::isfinite(t.duration) ? t.duration : 0.0f};
        for (const AnimatorCondition& c : t.conditions) {
            const ParameterType type = c.mode == AnimatorCondition::Mode::BoolIs    ? ParameterType::Bool
                                       : c.mode == AnimatorCondition::Mode::IntEquals ? ParameterType::Int
                                                                                      : ParameterType::Float;
            // A parameter not found is kept as -1, which conditionsHold() treats as never true;
            // leaving the condition out would let the transition fire without it.
            boundConditions_.push_back({parameterIndex(c.parameter, type, "test"), c.mode, c.threshold});
        }
        boundTransitions_.push_back(b);
    }

    const size_t n = targets_.size();
    pose_.resize(n);
    scratch_.resize(n);
    snapshot_.resize(n);
    bound_ = true;
}

void Animator::started() {
    if (!bound_) bind();
    if (current_ < 0 && states_->size() > 0) enter(0);
}

// --- playback ---

float Animator::lengthOf(int state) const { return clipOf(state).length; }

float Animator::speedOf(int state) const {
    const float speed = states_->entries_[static_cast<size_t>(state)].speed;
    const int named = states_->speedParameterOf_[static_cast<size_t>(state)];
    // The list is filled by bind(), so before that a slot may lie beyond its end and the plain
    // speed is used. With speed 2 and a parameter of 0.5 the state runs at 1; a parameter of 0
    // stops its clock.
    const int p = named >= 0 && static_cast<size_t>(named) < speedParameters_.size() ? speedParameters_[static_cast<size_t>(named)] : -1;
    return p >= 0 ? speed * parameters_[static_cast<size_t>(p)].value : speed;
}

// Starts a state at time 0 and drops a fade in progress. It also restarts the state that is
// already current.
void Animator::enter(int state) {
    current_ = state;
    time_ = 0.0f;
    next_ = -1;
    nextTime_ = 0.0f;
    fadeFromSnapshot_ = false;
}

void Animator::play(std::string_view state) {
    const int i = indexOf(state);
    if (i < 0) {
        reportOnce("state:" + std::string(state), "cannot play state \"" + std::string(state) + "\": it has no such state");
        return;
    }
    enter(i);
}

void Animator::crossFade(std::string_view state, float normalizedTransitionTime) {
    const int i = indexOf(state);
    if (i < 0) {
        reportOnce("state:" + std::string(state),
                   "cannot cross-fade to state \"" + std::string(state) + "\": it has no such state");
        return;
    }
    if (!std::isfinite(normalizedTransitionTime)) {
        reportOnce("fade:" + std::string(state), "was given a cross-fade time to \"" + std::string(state) +
                                                     "\" that is not a number; switching at once");
        normalizedTransitionTime = 0.0f;
    }
    startFade(i, normalizedTransitionTime);
}

void Animator::startFade(int state, float normalizedTransitionTime) {
    // Repeating the request every tick does not restart the fade. During a fade only the incoming
    // state is refused, so a fade back to the outgoing one is allowed.
    if (next_ >= 0 ? state == next_ : state == current_) return;
    const float seconds = current_ >= 0 ? normalizedTransitionTime * lengthOf(current_) : 0.0f;
    if (!(seconds > 0.0f)) {
        enter(state);
        return;
    }
    if (next_ >= 0) {
        // Interrupted: the blend reached so far fades out as it stands.
        if (!bound_) bind();
        // pose_ still holds what the last applyPose() worked out. The state that was coming in
        // becomes current for its name and clock, but the snapshot is what fades out.
        snapshot_ = pose_;
        fadeFromSnapshot_ = true;
        current_ = next_;
        time_ = nextTime_;
    }
    next_ = state;
    nextTime_ = 0.0f;
    fadeElapsed_ = 0.0f;
    fadeDuration_ = seconds;
}

bool Animator::conditionsHold(const BoundTransition& t) const {
    for (size_t k = 0; k < t.conditionCount; ++k) {
        const BoundCondition& c = boundConditions_[t.firstCondition + k];
        if (c.parameter < 0) return false;
        const float v = parameters_[static_cast<size_t>(c.parameter)].value;
        bool holds = false;
        switch (c.mode) {
            case AnimatorCondition::Mode::BoolIs: holds = (v != 0.0f) == (c.threshold != 0.0f); break;
            case AnimatorCondition::Mode::IntEquals: holds = std::lround(v) == std::lround(c.threshold); break;
            case AnimatorCondition::Mode::FloatGreater: holds = v > c.threshold; break;
            case AnimatorCondition::Mode::FloatLess: holds = v < c.threshold; break;
        }
        if (!holds) return false;
    }
    return true;
}

void Animator::checkTransitions() {
    // A fade in progress blocks transitions; play() and crossFade() can still interrupt it.
    if (current_ < 0 || next_ >= 0) return;
    for (const BoundTransition& t : boundTransitions_) {
        // The target test keeps a transition from any state from restarting the state it leads to.
        if ((t.from >= 0 && t.from != current_) || t.to == current_) continue;
        // normalizedTime() is not wrapped for loops, so with a clock running forwards an exit time
        // of 0.75 is met from three quarters of the first pass onwards, not once per pass.
        if (t.hasExitTime && normalizedTime() < t.exitTime) continue;
        if (!conditionsHold(t)) continue;
        startFade(t.to, t.duration);
        return;
    }
}

void Animator::frameTick(float dt) {
    if (!bound_) bind();
    if (current_ < 0) {
        if (states_->size() == 0) return;
        enter(0);
    }
    time_ += dt * speedOf(current_);
    if (next_ >= 0) {
        nextTime_ += dt * speedOf(next_);
        // The state clocks run at each state's speed, but the fade counts plain dt.
        fadeElapsed_ += dt;
        if (fadeElapsed_ >= fadeDuration_) {
            current_ = next_;
            time_ = nextTime_;
            next_ = -1;
            fadeFromSnapshot_ = false;
        }
    }
    // Comes after the end of a fade, so a transition can start in the same tick, and before the
    // pose, so an immediate switch shows this frame.
    checkTransitions();
    applyPose();
}

// Each sampled pose starts from here: a target or channel the clip has no keys for gets its rest
// value, rather than what another clip left.
void Animator::restPose(PoseList& out) const {
    for (size_t i = 0; i < targets_.size(); ++i)
        out[i] = {targets_[i].restPosition, targets_[i].restRotation, targets_[i].restScale};
}

// Expects out to be filled by restPose(), because only keyed channels are written.
void Animator::samplePose(int s, float time, PoseList& out) const {
    const KeyedClip& clip = clipOf(s);
    float t = 0.0f;
    if (clip.length > 0.0f) {
        if (clip.loop) {
            // With length 2, time 5 gives 1; time -0.5, reached with a negative speed, gives -0.5
            // + 2 = 1.5.
            t = std::fmod(time, clip.length);
            if (t < 0.0f) t += clip.length;
        } else {
            t = std::clamp(time, 0.0f, clip.length);
        }
    }
    const size_t first = plan_->firstTrack[static_cast<size_t>(s)];
    const int* targetOf = plan_->trackTargets.data() + first;
    const size_t* arcOf = plan_->firstArc.data() + first;
    for (size_t k = 0; k < clip.tracks.size(); ++k) {
        const KeyedTrack& track = clip.tracks[k];
        Pose& p = out[static_cast<size_t>(targetOf[k])];
        sampleVec3(track.position, t, clip.interpolation, p.position);
        sampleQuat(track.rotation, t, clip.interpolation, plan_->arcs.data() + arcOf[k], p.rotation);
        sampleVec3(track.scale, t, clip.interpolation, p.scale);
    }
}

void Animator::applyPose() {
    // A crowd's limbs lie all over the heap: ask for their transforms now, and sample while they come.
    // Each target's handle is looked up again only after an object of the scene went.
    if (const uint64_t destructions = scene().destructions(); destructions != foundAt_) {
        for (Target& t : targets_) t.found = t.object.get();
        foundAt_ = destructions;
    }
    // Posing a target writes its local pose and, to mark its subtree, reads its list of children.
    for (const Target& t : targets_)
        if (GameObject* o = t.found) {
            const char* at = reinterpret_cast<const char*>(&o->transform());
            __builtin_prefetch(at, 1);
            __builtin_prefetch(at + 64, 1);
            __builtin_prefetch(&o->children());
        }
    if (fadeFromSnapshot_) {
        pose_ = snapshot_;
    } else {
        restPose(pose_);
        samplePose(current_, time_, pose_);
    }
    if (next_ >= 0) {
        restPose(scratch_);
        samplePose(next_, nextTime_, scratch_);
        // 0.1 seconds into a 0.4 second fade gives 0.25, a quarter of the incoming pose.
        const float w = fadeDuration_ > 0.0f ? clamp01(fadeElapsed_ / fadeDuration_) : 1.0f;
        for (size_t i = 0; i < pose_.size(); ++i) {
            pose_[i].position = lerp(pose_[i].position, scratch_[i].position, w);
            pose_[i].rotation = slerp(pose_[i].rotation, scratch_[i].rotation, w);
            pose_[i].scale = lerp(pose_[i].scale, scratch_[i].scale, w);
        }
    }
    // pose_ keeps the blended values afterwards; startFade() takes its snapshot from them.
    for (size_t i = 0; i < targets_.size(); ++i) {
        GameObject* o = targets_[i].found;
        if (!o) continue;
        o->transform().setLocalPose(pose_[i].position, pose_[i].rotation, pose_[i].scale);
    }
}

// --- parameters ---

void Animator::setBool(std::string_view name, bool value) {
    const int i = parameterIndex(name, ParameterType::Bool, "set");
    if (i >= 0) parameters_[static_cast<size_t>(i)].value = value ? 1.0f : 0.0f;
}

bool Animator::getBool(std::string_view name) const {
    const int i = parameterIndex(name, ParameterType::Bool, "read");
    return i >= 0 && parameters_[static_cast<size_t>(i)].value != 0.0f;
}

void Animator::setInteger(std::string_view name, int value) {
    const int i = parameterIndex(name, ParameterType::Int, "set");
    if (i >= 0) parameters_[static_cast<size_t>(i)].value = static_cast<float>(value);
}

int Animator::getInteger(std::string_view name) const {
    const int i = parameterIndex(name, ParameterType::Int, "read");
    return i >= 0 ? static_cast<int>(std::lround(parameters_[static_cast<size_t>(i)].value)) : 0;
}

void Animator::setFloat(std::string_view name, float value) {
    const int i = parameterIndex(name, ParameterType::Float, "set");
    if (i < 0) return;
    // Keeping the old value matters because a NaN used as a speed factor would turn the state's
    // clock into NaN, and no later addition could bring it back.
    if (!std::isfinite(value)) {
        reportOnce("nan:" + std::string(name), "ignores a value of parameter \"" + std::string(name) +
                                                   "\" that is not a number; it keeps " +
                                                   std::to_string(parameters_[static_cast<size_t>(i)].value));
        return;
    }
    parameters_[static_cast<size_t>(i)].value = value;
}

float Animator::getFloat(std::string_view name) const {
    const int i = parameterIndex(name, ParameterType::Float, "read");
    return i >= 0 ? parameters_[static_cast<size_t>(i)].value : 0.0f;
}

// --- reading the state ---

std::string_view Animator::currentStateName() const {
    // The view points into the state table and is valid only while that entry stays as it is.
    // During a fade this is still the outgoing state.
    return current_ >= 0 ? std::string_view(states_->entries_[static_cast<size_t>(current_)].name) : std::string_view();
}

std::string_view Animator::currentClipName() const {
    return current_ >= 0 ? std::string_view(clipOf(current_).name) : std::string_view();
}

std::string_view Animator::nextStateName() const {
    return next_ >= 0 ? std::string_view(states_->entries_[static_cast<size_t>(next_)].name) : std::string_view();
}

float Animator::normalizedTime() const {
    if (current_ < 0) return 0.0f;
    const float length = lengthOf(current_);
    // Counts passes: 3 seconds into a 2 second loop is 1.5. A clip without length counts as
    // finished, so exit times up to 1 are met.
    return length > 0.0f ? time_ / length : 1.0f;
}

}  // namespace engine
