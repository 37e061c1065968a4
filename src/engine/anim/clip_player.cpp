/*
 * Plays one keyframed clip at a time over the object and its descendants, writing local position
 * and rotation. Starting a clip looks up an object per curve and applies the pose at time 0; each
 * tick then advances the time and samples again. At the clip's end the last pose stays in place
 * and playback stops. The playing clip is held as an index, -1 when idle, which sampling needs to
 * be valid.
 */
#include "engine/anim/clip_player.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace engine {

// A clip of a known name is replaced in its own slot, so the other indices stay valid. If it is
// the one playing it stops first, because targets_ was matched to the old curves.
void ClipPlayer::addClip(AnimationClip clip) {
    int i = indexOf(clip.name);
    if (i == current_ && i >= 0) stop();
    if (i >= 0)
        clips_[static_cast<size_t>(i)] = std::move(clip);
    else
        clips_.push_back(std::move(clip));
}

int ClipPlayer::indexOf(std::string_view name) const {
    for (size_t i = 0; i < clips_.size(); ++i)
        if (clips_[i].name == name) return static_cast<int>(i);
    return -1;
}

bool ClipPlayer::hasClip(std::string_view name) const { return indexOf(name) >= 0; }

// The list is shared by all callers, so a name reported by clipLength is not logged again by play.
void ClipPlayer::reportMissing(std::string_view name, const char* what) const {
    // Once per name: a missing recoil clip would otherwise flood the log at every shot.
    if (std::find(reported_.begin(), reported_.end(), name) != reported_.end()) return;
    reported_.emplace_back(name);
    log::error("ClipPlayer on '" + gameObject().name() + "' cannot " + what + " clip \"" + std::string(name) +
               "\": it has no such clip");
}

float ClipPlayer::clipLength(std::string_view name) const {
    int i = indexOf(name);
    if (i < 0) {
        reportMissing(name, "time");
        return 0.0f;
    }
    return clips_[static_cast<size_t>(i)].length;
}

bool ClipPlayer::play(std::string_view name) {
    int i = indexOf(name);
    if (i < 0) {
        reportMissing(name, "play");
        return false;
    }
    current_ = i;
    time_ = 0.0f;
    const AnimationClip& clip = clips_[static_cast<size_t>(i)];
    targets_.clear();
    // One entry per curve, in curve order, since sample pairs them by index.
    for (const ClipCurve& c : clip.curves) targets_.emplace_back(c.path.empty() ? &gameObject() : gameObject().find(c.path));
    sample(0.0f);
    return true;
}

void ClipPlayer::stop() {
    current_ = -1;
    time_ = 0.0f;
    targets_.clear();
}

bool ClipPlayer::isPlaying(std::string_view name) const {
    return current_ >= 0 && clips_[static_cast<size_t>(current_)].name == name;
}

// The view points into the stored clip's name, so don't keep it across addClip.
std::string_view ClipPlayer::playingClip() const {
    return current_ >= 0 ? std::string_view(clips_[static_cast<size_t>(current_)].name) : std::string_view();
}

void ClipPlayer::frameTick(float dt) {
    if (current_ < 0) return;
    time_ += dt;
    const float length = clips_[static_cast<size_t>(current_)].length;
    if (time_ >= length) {
        // Samples at exactly the length, so a long frame can't overshoot the end pose, and before
        // stop, which clears what sample reads.
        sample(length);
        stop();
        return;
    }
    sample(time_);
}

void ClipPlayer::sample(float t) {
    const AnimationClip& clip = clips_[static_cast<size_t>(current_)];
    for (size_t c = 0; c < clip.curves.size() && c < targets_.size(); ++c) {
        GameObject* target = targets_[c].get();
        const std::vector<TransformKey>& keys = clip.curves[c].keys;
        if (!target || keys.empty()) continue;
        // The last key at or before t, and the one after it.
        size_t next = 0;
        while (next < keys.size() && keys[next].time <= t) ++next;
        Vec3 position;
        Quat rotation;
        if (next == 0) {
            position = keys.front().position;
            rotation = keys.front().rotation;
        } else if (next == keys.size()) {
            position = keys.back().position;
            rotation = keys.back().rotation;
        } else {
            const TransformKey& a = keys[next - 1];
            const TransformKey& b = keys[next];
            const float span = b.time - a.time;
            // Keys at 0.2 and 0.6 with t = 0.3 give f = 0.25.
            const float f = span > 0.0f ? (t - a.time) / span : 1.0f;
            position = lerp(a.position, b.position, f);
            rotation = slerp(a.rotation, b.rotation, f);
        }
        target->transform().setLocalPosition(position);
        target->transform().setLocalRotation(rotation);
    }
}

}  // namespace engine
