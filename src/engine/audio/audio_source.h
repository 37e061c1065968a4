#pragma once
#include <string>

#include "engine/core/component.h"

namespace engine {

// A sound source. Without a sound device it keeps its clip, state and play position silently, so the game
// behaves the same headless.
class AudioSource : public Component {
public:
    std::string clip;         // content id of the clip
    float clipLength = 0.0f;  // seconds; 0 = unknown
    bool loop = false;
    bool playOnAwake = false;
    float volume = 1.0f;
    float pitch = 1.0f;

    void play();
    void playOneShot(const std::string& clipName, float volumeScale = 1.0f);
    void stop();
    void pause() { playing_ = false; }
    bool isPlaying() const { return playing_; }
    float time() const { return position_; }
    void setTime(float seconds) { position_ = seconds < 0 ? 0 : seconds; }
    int oneShotsPlayed() const { return oneShots_; }

    void enabled() override;
    void frameTick(float dt) override;

private:
    bool playing_ = false;
    bool awakePlayed_ = false;
    float position_ = 0.0f;
    int oneShots_ = 0;
};

}  // namespace engine
