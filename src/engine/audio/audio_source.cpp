/*
 * Plays a component's main sound and its overlapping one-shots, with the position kept here and
 * the sound device made to follow it. Each voice moves its own time in advance(), and sync() then
 * corrects its OpenAL source, so looping and ending work the same without a device. The component
 * passes volume, pitch and clock rate to its voices on every frameTick(). While no main voice is
 * active, position_ holds the point where the next one starts; after that the voice's own time
 * counts.
 */
#include "engine/audio/audio_source.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_internal.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine {

namespace {

// How far the device's playback may wander from the play position before it is put back. A frame or two
// of mixer latency is normal; more means a hitch, a seek or a clock change.
constexpr float kResync = 0.1f;

std::string number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

// One sound being played: its position, which is what the game sees, and the device source that follows
// it when there is a sound device.
class Voice {
public:
    Voice() = default;
    // Dropping a voice is enough to free it: its source goes back to the device and the voice
    // count falls.
    ~Voice() { end(); }
    Voice(Voice&& o) noexcept { take(o); }
    Voice& operator=(Voice&& o) noexcept {
        if (this != &o) {
            end();
            take(o);
        }
        return *this;
    }

    // length < 0: no end (a source timing nothing); 0: an unknown clip, over at once.
    void start(AudioDevice& device, const AudioClip* clip, std::string name, float length, float time, float scale,
               float volume, float pitch, bool loop, float rate) {
        // Whatever this voice played before gives back its source and its place in the count
        // first.
        end();
        device_ = &device;
        clip_ = clip;
        name_ = std::move(name);
        length_ = length;
        scale_ = scale;
        active_ = true;
        held_ = false;
        set(volume, pitch, loop, rate);
        // Needs the length and loop flag set above. Starting at 5 s in a looping 2 s clip begins
        // at 1 s; without the loop it stays at 5, and the next advance() ends the voice.
        time_ = wrapped(std::max(time, 0.0f));
        // Counted even with an unknown clip or no clip, matching the voiceEnded() that end() sends
        // for every active voice.
        audio_detail::voiceStarted(device);
        if (clip_ && length_ > 0.0f) {
            device.open();  // on the first sound
            attach();
        }
    }

    // Moves the position by dt × pitch; false once the voice is over.
    bool advance(float dt, float volume, float pitch, bool loop, float rate) {
        if (!active_) return false;
        set(volume, pitch, loop, rate);
        // Only pitch is applied, not the clock rate: dt is taken to be game time already. The
        // mixer runs in real time, so its pitch gets the rate as well.
        if (!held_) time_ += dt * pitch_;
        // A negative length never ends. Length 0 ends on the first advance, or stays at 0 when
        // looping, where fmod by zero would give NaN. A looping 2 s clip that reaches 2.2 s goes
        // on from 0.2 s, keeping the overshoot.
        if (length_ >= 0.0f && time_ >= length_) {
            if (loop_ && length_ > 0.0f) {
                time_ = std::fmod(time_, length_);
            } else if (loop_) {
                time_ = 0.0f;
            } else {
                end();
                return false;
            }
        }
        sync();
        return true;
    }

    void hold(bool on) {
        held_ = on;
        // Pauses or resumes the device source now instead of on the next frame.
        sync();
    }

    void seek(float t) {
        time_ = wrapped(std::max(t, 0.0f));
        // Moves the device at once, since a jump smaller than kResync would not be corrected by
        // sync(). A position at or past the end is left for advance() to deal with.
        if (audible() && time_ < length_) alSourcef(source_.id, AL_SEC_OFFSET, time_);
    }

    // The active_ test lets stop(), the destructor and start() all call this freely, while the
    // voice is counted out only once.
    void end() {
        if (!active_) return;
        active_ = false;
        audio_detail::releaseSource(*device_, source_);
        audio_detail::voiceEnded(*device_);
    }

    bool active() const { return active_; }
    float time() const { return time_; }
    const std::string& name() const { return name_; }
    // True when the voice holds a source of the device now open, even if it is paused or at volume
    // 0.
    bool audible() const { return device_ && audio_detail::isCurrent(*device_, source_); }

    // With a device source this reads back what OpenAL holds, so it shows what really arrived
    // there; otherwise it computes the same product of voice gain and master volume.
    float gain() const {
        if (!audible()) return gain_ * (device_ ? device_->masterVolume() : 1.0f);
        ALfloat source = 0.0f, listener = 0.0f;
        alGetSourcef(source_.id, AL_GAIN, &source);
        alGetListenerf(AL_GAIN, &listener);
        return source * listener;
    }

private:
    // Hands over the device source and the place in the voice count. The old voice is left
    // inactive so that its end() releases neither. A new field has to be copied here too, or it is
    // lost when the one-shot vector moves its voices.
    void take(Voice& o) {
        device_ = o.device_;
        clip_ = o.clip_;
        name_ = std::move(o.name_);
        length_ = o.length_;
        time_ = o.time_;
        scale_ = o.scale_;
        gain_ = o.gain_;
        pitch_ = o.pitch_;
        rate_ = o.rate_;
        loop_ = o.loop_;
        held_ = o.held_;
        active_ = o.active_;
        source_ = o.source_;
        applied_ = o.applied_;
        o.active_ = false;
        o.source_ = {};
    }

    void set(float volume, float pitch, bool loop, float rate) {
        gain_ = volume * scale_;
        pitch_ = pitch;
        loop_ = loop;
        rate_ = rate;
    }

    float wrapped(float t) const {
        if (loop_ && length_ > 0.0f && t >= length_) return std::fmod(t, length_);
        return t;
    }

    // OpenAL has no zero pitch, so a pitch of 0 or a stopped clock is treated as a pause.
    bool moving() const { return !held_ && pitch_ * rate_ > 0.0f; }

    void attach() {
        if (!audio_detail::hasRealDevice(*device_)) return;
        source_ = audio_detail::acquireSource(*device_);
        if (!source_.id) return;
        const unsigned buffer = audio_detail::bufferFor(*device_, *clip_);
        if (!buffer) {
            // Given back at once, so that a clip without a buffer doesn't keep a source from other
            // voices.
            audio_detail::releaseSource(*device_, source_);
            return;
        }
        const ALuint id = source_.id;
        alSourcei(id, AL_BUFFER, static_cast<ALint>(buffer));
        // Notes what is sent below, so the next sync() sends only changes.
        applied_ = {gain_, pitch_ * rate_, loop_};
        alSourcei(id, AL_LOOPING, loop_ ? AL_TRUE : AL_FALSE);
        alSourcef(id, AL_GAIN, gain_);
        alSourcef(id, AL_PITCH, std::max(pitch_ * rate_, 1e-3f));
        alSourcef(id, AL_SEC_OFFSET, time_);
        if (moving()) alSourcePlay(id);
    }

    // Brings the device source in line with the position and settings.
    void sync() {
        // Without a clip or a length there is nothing to hear, only time to keep.
        if (!clip_ || length_ <= 0.0f) return;
        if (!audible()) {
            source_ = {};  // its device is gone: play on the one open now, if any
            // This is also the retry for a voice that found every source busy: each sync() tries
            // again, and the sound comes in at its current position, not from the start.
            attach();
            if (!source_.id) return;
        }
        const ALuint id = source_.id;
        // Compared with the values last sent, so steady settings cost no OpenAL calls.
        const Applied want{gain_, pitch_ * rate_, loop_};
        if (want.gain != applied_.gain) alSourcef(id, AL_GAIN, want.gain);
        if (want.rate != applied_.rate) alSourcef(id, AL_PITCH, std::max(want.rate, 1e-3f));
        if (want.loop != applied_.loop) alSourcei(id, AL_LOOPING, want.loop ? AL_TRUE : AL_FALSE);
        applied_ = want;

        ALint state = AL_STOPPED;
        alGetSourcei(id, AL_SOURCE_STATE, &state);
        if (!moving()) {
            if (state == AL_PLAYING) alSourcePause(id);
            return;
        }
        // Covers resuming from a pause and a source that stopped too early. In a 2 s clip at 1.95
        // s, a stopped source is left alone, as only 0.05 s remain; at 1.5 s it is restarted from
        // there.
        if (state != AL_PLAYING) {
            // The mixer may finish a frame before the position does; replaying that sliver would stutter.
            if (state == AL_STOPPED && !loop_ && length_ - time_ < kResync) return;
            alSourcef(id, AL_SEC_OFFSET, time_);
            alSourcePlay(id);
            return;
        }
        ALfloat offset = 0.0f;
        alGetSourcef(id, AL_SEC_OFFSET, &offset);
        float drift = std::fabs(offset - time_);
        // Near the loop point the two can lie on either side of the seam. In a 2 s loop, offset
        // 1.98 against position 0.03 looks like 1.95 apart but is really 0.05, so no seek is
        // needed.
        if (loop_) drift = std::min(drift, length_ - drift);
        if (drift > kResync) alSourcef(id, AL_SEC_OFFSET, time_);
    }

    struct Applied {
        float gain = -1.0f;
        float rate = -1.0f;
        bool loop = false;
    };

    AudioDevice* device_ = nullptr;
    const AudioClip* clip_ = nullptr;
    std::string name_;
    float length_ = 0.0f;
    float time_ = 0.0f;
    float scale_ = 1.0f;
    float gain_ = 1.0f;
    float pitch_ = 1.0f;
    float rate_ = 1.0f;
    bool loop_ = false;
    bool held_ = false;
    bool active_ = false;
    audio_detail::DeviceSource source_;
    Applied applied_;
};


}  // namespace

struct AudioSource::Voices {
    Voice main;
    // The name `main` was started with. The `clip` field can change during play, and play()
    // compares the two to tell a resume from a new sound.
    std::string mainClip;
    std::vector<Voice> oneShots;
};

AudioSource::AudioSource() : voices_(std::make_unique<Voices>()) {}
AudioSource::~AudioSource() = default;

// With the same clip still active, this resumes a paused voice and leaves a playing one alone, so
// calling it repeatedly doesn't restart the sound. In other cases it starts a new voice at
// position_.
void AudioSource::play() {
    if (!canPlay("play")) return;
    Voice& main = voices_->main;
    if (main.active() && voices_->mainClip == clip) {
        if (!playing_) {
            playing_ = true;
            main.hold(false);
        }
        return;
    }
    if (main.active()) position_ = 0.0f;  // another clip: its position means nothing here
    // Without a clip name the source only keeps time: it runs for clipLength seconds, or without
    // end when that is not positive.
    float length = clipLength > 0.0f ? clipLength : -1.0f;
    const AudioClip* c = nullptr;
    if (!clip.empty()) {
        c = app().clips().find(clip);
        // A named clip overwrites clipLength, with 0 for an unknown one, whose voice then ends on
        // the next frame unless it loops.
        length = clipLength = c ? c->length() : 0.0f;
    }
    main.start(app().audio(), c, clip, length, position_, 1.0f, safeVolume(), safePitch(), loop, clockRate());
    voices_->mainClip = clip;
    playing_ = true;
}

void AudioSource::playOneShot(const std::string& clipName, float volumeScale) {
    if (!canPlay("playOneShot")) return;
    // Counts accepted calls, including those whose clip turns out to be unknown.
    ++oneShots_;
    if (!std::isfinite(volumeScale) || volumeScale < 0.0f) {
        log::error("audio: one-shot volume scale " + number(volumeScale) + " on '" + gameObject().name() +
                   "' is not usable; using 1");
        volumeScale = 1.0f;
    }
    const std::string& name = clipName.empty() ? clip : clipName;
    const AudioClip* c = app().clips().find(name);
    auto& shots = voices_->oneShots;
    // New shots are added at the back, so the front one is the oldest and makes room.
    if (static_cast<int>(shots.size()) >= kMaxOneShots) shots.erase(shots.begin());
    shots.emplace_back();
    shots.back().start(app().audio(), c, name, c ? c->length() : 0.0f, 0.0f, volumeScale, safeVolume(), safePitch(), false,
                       clockRate());
}

void AudioSource::stop() {
    voices_->main.end();
    voices_->oneShots.clear();
    playing_ = false;
    position_ = 0.0f;
}

void AudioSource::pause() {
    // Only the main voice is held; one-shots already started play on.
    if (!playing_) return;
    playing_ = false;
    voices_->main.hold(true);
}

// A paused voice is still active, so its position is read from the voice.
float AudioSource::time() const { return voices_->main.active() ? voices_->main.time() : position_; }

void AudioSource::setTime(float seconds) {
    if (std::isnan(seconds)) {
        log::error("audio: setTime(nan) on '" + gameObject().name() + "' ignored");
        return;
    }
    seconds = std::max(seconds, 0.0f);
    if (voices_->main.active())
        voices_->main.seek(seconds);
    else
        position_ = seconds;
}

std::vector<AudioSource::VoiceState> AudioSource::activeVoices() const {
    std::vector<VoiceState> out;
    auto add = [&out](const Voice& v, bool oneShot) {
        if (v.active()) out.push_back({v.name(), v.time(), v.gain(), oneShot, v.audible()});
    };
    add(voices_->main, false);
    for (const Voice& v : voices_->oneShots) add(v, true);
    return out;
}

void AudioSource::enabled() {
    if (playOnAwake) play();
}

void AudioSource::disabled() { stop(); }
void AudioSource::destroyed() { stop(); }

void AudioSource::frameTick(float dt) {
    const float v = safeVolume(), p = safePitch(), rate = clockRate();
    Voice& main = voices_->main;
    // A paused voice is still advanced, by 0: its position stands, but new settings reach it and
    // it can move to a reopened device. False means the sound ran out, so the next play() starts
    // from the beginning.
    if (main.active() && !main.advance(playing_ ? dt : 0.0f, v, p, loop, rate)) {
        playing_ = false;
        position_ = 0.0f;
    }
    auto& shots = voices_->oneShots;
    // One-shots take the source's current volume and pitch each frame but never its loop flag, so
    // they come to an end.
    std::erase_if(shots, [&](Voice& s) { return !s.advance(dt, v, p, false, rate); });
}

bool AudioSource::canPlay(const char* what) {
    if (isActiveAndEnabled()) return true;
    // One flag serves both callers, so a refused play() also uses up the line for playOneShot().
    if (!disabledPlayLogged_) {
        disabledPlayLogged_ = true;
        log::error(std::string("audio: ") + what + " on the disabled source '" + gameObject().name() + "' ignored");
    }
    return false;
}

// Falls back on the last usable volume. The flag is cleared once a usable value returns, so each
// bad spell logs one line instead of one per frame.
float AudioSource::safeVolume() {
    if (std::isfinite(volume) && volume >= 0.0f) {
        volumeBad_ = false;
        return goodVolume_ = volume;
    }
    if (!volumeBad_) {
        volumeBad_ = true;
        log::error("audio: volume " + number(volume) + " on '" + gameObject().name() + "' is not usable; using " +
                   number(goodVolume_));
    }
    return goodVolume_;
}

// Works like safeVolume(). Pitch 0 is accepted and freezes the voices where they are.
float AudioSource::safePitch() {
    if (std::isfinite(pitch) && pitch >= 0.0f) {
        pitchBad_ = false;
        return goodPitch_ = pitch;
    }
    if (!pitchBad_) {
        pitchBad_ = true;
        log::error("audio: pitch " + number(pitch) + " on '" + gameObject().name() + "' is not usable; using " +
                   number(goodPitch_));
    }
    return goodPitch_;
}

// A negative time scale counts as 0, which pauses the device sources through moving().
float AudioSource::clockRate() const { return std::max(0.0f, scene().time().timeScale); }

}  // namespace engine
