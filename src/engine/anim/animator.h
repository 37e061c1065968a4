#pragma once
// A state machine of keyframed clips over named descendants: the horse's gaits, the zombies' walk and
// attacks. One layer (layer 0): one state plays, or two while a cross-fade runs.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object_pool.h"

namespace engine {

class GameObject;

struct Vec3Key {
    float time = 0.0f;  // seconds from the clip's start
    Vec3 value{0.0f};
};

struct QuatKey {
    float time = 0.0f;
    Quat value{kIdentityQuat};
};

// The local placement of one object over a clip. `path` is "/"-separated from the animator's object; empty
// names that object itself. A channel without keys leaves that part of the object at its rest pose (its
// local placement when the animator first saw it).
struct KeyedTrack {
    std::string path;
    std::vector<Vec3Key> position;
    std::vector<QuatKey> rotation;
    std::vector<Vec3Key> scale;
};

enum class KeyInterpolation {
    Linear,
    Smooth,  // eases in and out of every key
};

struct KeyedClip {
    std::string name;
    float length = 0.0f;  // seconds; 0 or less: the time of the last key
    bool loop = true;     // otherwise the clip holds its last key
    KeyInterpolation interpolation = KeyInterpolation::Linear;
    std::vector<KeyedTrack> tracks;
};

struct AnimatorState {
    std::string name;
    KeyedClip clip;
    float speed = 1.0f;
    // A float parameter that multiplies `speed` ("SpeedMultiplier"); empty: none.
    std::string speedParameter;
};

struct AnimatorCondition {
    enum class Mode { BoolIs, IntEquals, FloatGreater, FloatLess };
    std::string parameter;
    Mode mode = Mode::BoolIs;
    float threshold = 1.0f;  // BoolIs: true unless 0; IntEquals: the integer value

    static AnimatorCondition isTrue(std::string p) { return {std::move(p), Mode::BoolIs, 1.0f}; }
    static AnimatorCondition isFalse(std::string p) { return {std::move(p), Mode::BoolIs, 0.0f}; }
    static AnimatorCondition equals(std::string p, int v) {
        return {std::move(p), Mode::IntEquals, static_cast<float>(v)};
    }
    static AnimatorCondition greater(std::string p, float v) { return {std::move(p), Mode::FloatGreater, v}; }
    static AnimatorCondition less(std::string p, float v) { return {std::move(p), Mode::FloatLess, v}; }
};

// Leaves `from` (empty: any state but `to`) for `to` when every condition holds and, with an exit time,
// once the state has played `exitTime` of its length. Transitions are checked in the order they were added,
// only while no cross-fade runs; the first that holds wins.
struct AnimatorTransition {
    std::string from;
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;  // normalized time of `from`
    float duration = 0.25f;  // cross-fade, as a fraction of the length of the state left
};

struct AnimatorBindPlan;

// The states of an animator with their clips. Made once and given to many animators (a crowd's), it is
// shared as it stands: one copy of the names and clips, and of how the clips bind to the animated objects.
class AnimatorStates {
public:
    // As Animator::addState: the first state added is the one an animator starts in; a state of a name
    // already added replaces it; a missing clip is an empty one; a speed that is not a number is 1.
    void add(AnimatorState state, std::shared_ptr<const KeyedClip> clip);
    size_t size() const { return entries_.size(); }
    int indexOf(std::string_view name) const;

    // One state as an animator reads it.
    struct Entry {
        std::string name;
        float speed = 1.0f;
        std::string speedParameter;
        size_t hash = 0;
        std::shared_ptr<const KeyedClip> clip;
        bool keyed = false;     // the clip has any key
        bool badSpeed = false;  // was given a speed that is not a number
    };

private:
    friend class Animator;
    std::vector<Entry> entries_;
    // Per distinct speed parameter name, in the order first named; per state, its index there or -1.
    std::vector<std::string> speedParameters_;
    std::vector<int> speedParameterOf_;
    // How these clips bind, worked out by the first animator to bind with them (main thread only).
    mutable std::shared_ptr<const AnimatorBindPlan> plan_;
};

class Animator : public Component {
public:
    enum class ParameterType { Bool, Int, Float };

    Animator();

    // Set-up, while the object is built. The first state added is the one the animator starts in. A state
    // of a name already added replaces it.
    void addState(AnimatorState state);
    // The same with a clip made ready once by prepareClip and shared as it is: a crowd's animators given
    // one set of clips keep one copy of the keys and skip the work per animator. `state.clip` is ignored.
    void addState(AnimatorState state, std::shared_ptr<const KeyedClip> clip);
    // All states at once, in place of any added so far: a table made once and shared as it is by every
    // animator given it. Adding a state afterwards gives this animator its own copy first.
    void setStates(std::shared_ptr<const AnimatorStates> states);
    // A clip as addState plays it: keys in time order, and a length that is not above 0 taken from its last key.
    static std::shared_ptr<const KeyedClip> prepareClip(KeyedClip clip);
    void addTransition(AnimatorTransition transition);
    void addBool(std::string name, bool value = false);
    void addInteger(std::string name, int value = 0);
    void addFloat(std::string name, float value = 0.0f);

    // Finds the animated objects and their rest poses now rather than at its start: for a builder that has
    // just finished the hierarchy, while its objects are still in the cache. Set-up changed afterwards is
    // bound again at the start.
    void bindNow() { bind(); }

    bool hasState(std::string_view name) const { return indexOf(name) >= 0; }
    bool hasParameter(std::string_view name) const;

    // Starts a state from its beginning at once, ending any cross-fade.
    void play(std::string_view state);
    // Fades from what plays now into `state` (started from its beginning) over `normalizedTransitionTime`
    // of the current state's length. Fading into the state already playing does nothing.
    void crossFade(std::string_view state, float normalizedTransitionTime);

    // Unknown names and the wrong type log one line per name and do nothing; getters then return 0/false.
    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;
    void setInteger(std::string_view name, int value);
    int getInteger(std::string_view name) const;
    // A value that is not a number is logged and ignored.
    void setFloat(std::string_view name, float value);
    float getFloat(std::string_view name) const;

    // The state playing on layer 0; while a cross-fade runs, the state being left.
    std::string_view currentStateName() const;
    std::string_view currentClipName() const;
    // The state being faded into, or "" when no cross-fade runs.
    std::string_view nextStateName() const;
    bool isInTransition() const { return next_ >= 0; }
    // Time in the current state over its length: 1 at the end of the first cycle, 2.5 halfway through the
    // third. A state without length reads 1.
    float normalizedTime() const;

    void started() override;
    void frameTick(float dt) override;

private:
    struct Parameter {
        std::string name;
        ParameterType type;
        float value;  // bools and ints too (ints are exact up to 2^24, far beyond any state machine's needs)
    };
    // What a frame reads of a target; its path is in the bind plan, read only while binding.
    struct Target {
        Ref<GameObject> object;
        GameObject* found = nullptr;  // what `object` gave while the scene's destructions stood at foundAt_
        Vec3 restPosition{0.0f};
        Quat restRotation{kIdentityQuat};
        Vec3 restScale{1.0f};
    };
    struct Pose {
        Vec3 position{0.0f};
        Quat rotation{kIdentityQuat};
        Vec3 scale{1.0f};
    };
    // Resolved once after set-up, so a tick compares no names.
    struct BoundCondition {
        int parameter;  // -1: never holds
        AnimatorCondition::Mode mode;
        float threshold;
    };
    struct BoundTransition {
        int from;  // -1: any state
        int to;
        size_t firstCondition, conditionCount;
        bool hasExitTime;
        float exitTime, duration;
    };

    int indexOf(std::string_view state) const { return states_->indexOf(state); }
    int parameterIndex(std::string_view name, ParameterType type, const char* what) const;
    void addParameter(std::string name, ParameterType type, float value);
    void reportOnce(const std::string& key, const std::string& line) const;
    void bind();
    // A target for `path` (logged once when no object is there).
    void addTarget(const std::string& path, const std::string& clipName);
    // The lines addState logs for a state, for each state of a table given whole.
    void reportState(const AnimatorStates::Entry& e) const;
    float lengthOf(int state) const;
    float speedOf(int state) const;
    void enter(int state);
    void startFade(int state, float normalizedTransitionTime);
    bool conditionsHold(const BoundTransition& t) const;
    void checkTransitions();
    using PoseList = PoolVector<Pose>;
    void restPose(PoseList& out) const;
    // Writes the channels state `s` keys at `time` over `out`.
    void samplePose(int s, float time, PoseList& out) const;
    void applyPose();

    const KeyedClip& clipOf(int state) const { return *states_->entries_[static_cast<size_t>(state)].clip; }
    // The table to change: this animator's own, copied first if it is shared.
    AnimatorStates& ownStates();

    // What a frame reads first, together: the playing state, the table, the plan and the per-frame arrays
    // (from the object pool, made together when binding); set-up data after.
    bool bound_ = false;
    bool fadeFromSnapshot_ = false;  // a fade interrupted: the pose it had reached fades out, frozen
    int current_ = -1;
    float time_ = 0.0f;  // seconds into the current state, scaled by its speed
    int next_ = -1;
    float nextTime_ = 0.0f;
    float fadeElapsed_ = 0.0f;
    float fadeDuration_ = 0.0f;
    std::shared_ptr<const AnimatorStates> states_;  // never null
    // How the states' clips bind (the paths, each track's target), shared by the animators of one table.
    std::shared_ptr<const AnimatorBindPlan> plan_;
    PoolVector<Target> targets_;       // parallel to plan_->paths
    uint64_t foundAt_ = ~uint64_t{0};
    PoolVector<int> speedParameters_;  // per distinct speed parameter of the states: index into parameters_
    std::vector<Parameter> parameters_;
    std::vector<BoundTransition> boundTransitions_;
    std::vector<BoundCondition> boundConditions_;
    PoseList pose_;      // what was written last
    PoseList scratch_;   // the incoming state during a fade
    PoseList snapshot_;  // the frozen source of an interrupted fade

    std::shared_ptr<AnimatorStates> own_;  // states_ when it is this animator's alone
    std::vector<AnimatorTransition> transitions_;
    mutable std::vector<std::string> reported_;
};

}  // namespace engine
