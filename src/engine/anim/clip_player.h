#pragma once
// Named clips of keyframed local transforms over named descendants: the guns' draw, reload and recoil.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {

class GameObject;

struct TransformKey {
    float time = 0.0f;  // seconds from the clip's start
    Vec3 position{0.0f};
    Quat rotation{kIdentityQuat};
};

// The local placement of one object over a clip. `path` is "/"-separated from the player's object; empty
// names the player's object itself. Keys are in time order.
struct ClipCurve {
    std::string path;
    std::vector<TransformKey> keys;
};

struct AnimationClip {
    std::string name;
    float length = 0.0f;  // seconds
    std::vector<ClipCurve> curves;
};

// Plays one clip at a time in game time (a raised time scale plays it faster in real time). A clip holds its
// last pose when it ends or is stopped; the next clip starts from its own first keys.
class ClipPlayer : public Component {
public:
    // Adds a clip, replacing one of the same name.
    void addClip(AnimationClip clip);
    bool hasClip(std::string_view name) const;
    // The clip's length in seconds; 0 for a clip this player does not have (logged once per name).
    float clipLength(std::string_view name) const;
    // Plays from the start, replacing whatever plays. False (logged once per name) for a missing clip.
    bool play(std::string_view name);
    // Stops every clip.
    void stop();
    bool isPlaying() const { return current_ >= 0; }
    bool isPlaying(std::string_view name) const;
    // The clip playing, or "" when none.
    std::string_view playingClip() const;
    // Seconds into the clip playing.
    float time() const { return time_; }

    void frameTick(float dt) override;

private:
    int indexOf(std::string_view name) const;
    void reportMissing(std::string_view name, const char* what) const;
    void sample(float t);

    std::vector<AnimationClip> clips_;
    int current_ = -1;
    float time_ = 0.0f;
    std::vector<Ref<GameObject>> targets_;  // per curve of the clip playing
    mutable std::vector<std::string> reported_;
};

}  // namespace engine
