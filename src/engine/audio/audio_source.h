#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {

// A sound source. Its play position is the state the game sees: it advances by the frame's game time
// times pitch, with or without a sound device, and the device's playback follows it.
class AudioSource : public Component {
public:
    static constexpr int kMaxOneShots = 8;  // the oldest one-shot gives way to a ninth

    std::string clip;         // content id of the clip
    float clipLength = 0.0f;  // seconds; set from the clip on play. With no clip set: 0 = unbounded
    bool loop = false;
    bool playOnAwake = false;  // plays each time the source is enabled
    float volume = 1.0f;       // applied to playing sounds, one-shots too, on the next frame
    float pitch = 1.0f;        // playback rate

    AudioSource();
    ~AudioSource() override;

    // Plays `clip` from the play position (0 after stop() or the clip's end); resumes after pause(). While
    // playing, keeps playing; a different clip set since starts from 0.
    void play();
    // Plays a clip (default: `clip`) once over whatever plays, leaving it alone.
    void playOneShot(const std::string& clipName, float volumeScale = 1.0f);
    // Stops everything this source plays and rewinds.
    void stop();
    // Holds the main sound at its position; one-shots play out.
    void pause();
    bool isPlaying() const { return playing_; }
    float time() const;
    void setTime(float seconds);
    int oneShotsPlayed() const { return oneShots_; }

    struct VoiceState {
        std::string clip;
        float time = 0.0f;
        float gain = 0.0f;     // effective: volume, one-shot scale and master volume, as the device has it
        bool oneShot = false;
        bool audible = false;  // has a device source (false when silent, unknown clip or all sources busy)
    };
    // The main sound (first, when playing or paused) and the one-shots still playing.
    std::vector<VoiceState> activeVoices() const;

    void enabled() override;
    void disabled() override;
    void frameTick(float dt) override;
    void destroyed() override;

    struct Voices;

private:
    bool canPlay(const char* what);
    float safeVolume();
    float safePitch();
    float clockRate() const;

    std::unique_ptr<Voices> voices_;
    bool playing_ = false;
    float position_ = 0.0f;  // the play position while no main sound is held
    int oneShots_ = 0;
    float goodVolume_ = 1.0f;
    float goodPitch_ = 1.0f;
    bool volumeBad_ = false;
    bool pitchBad_ = false;
    bool disabledPlayLogged_ = false;
};

}  // namespace engine
