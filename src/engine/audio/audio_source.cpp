#include "engine/audio/audio_source.h"

#include <cmath>

namespace engine {

void AudioSource::play() {
    playing_ = true;
    position_ = 0.0f;
}

void AudioSource::playOneShot(const std::string&, float) { ++oneShots_; }

void AudioSource::stop() {
    playing_ = false;
    position_ = 0.0f;
}

void AudioSource::enabled() {
    if (playOnAwake && !awakePlayed_) {
        awakePlayed_ = true;
        play();
    }
}

void AudioSource::frameTick(float dt) {
    if (!playing_) return;
    position_ += dt * pitch;
    if (clipLength > 0.0f && position_ >= clipLength) {
        if (loop) {
            position_ = std::fmod(position_, clipLength);
        } else {
            playing_ = false;
            position_ = 0.0f;
        }
    }
}

}  // namespace engine
