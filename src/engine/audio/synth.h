#pragma once
// A small sample synthesizer: noise, oscillators, envelopes, filters and buffer operations at 44100 Hz mono.
// The game's sounds are recipes made of these (src/content/sounds.h).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::synth {

inline constexpr int kSampleRate = 44100;

using Samples = std::vector<float>;

size_t sampleCount(float seconds);
float secondsOf(const Samples& s);

// Seeded noise: white in [-1, 1], pink (-3 dB per octave) roughly in [-1, 1].
class Noise {
public:
    explicit Noise(uint32_t seed);
    float white();
    float pink();
    // Uniform in [a, b]; for picking event times and variations.
    float range(float a, float b);

private:
    uint32_t state_;
    float b_[7] = {};
};

enum class Wave { Sine, Square, Saw, Triangle };

// Phase-accumulating oscillator; output in [-1, 1]. Frequency may change every sample (sweeps, vibrato).
class Oscillator {
public:
    explicit Oscillator(Wave wave, float phase = 0.0f) : wave_(wave), phase_(phase) {}
    float next(float hz);

private:
    Wave wave_;
    double phase_;  // in cycles, [0, 1)
};

// Attack, decay to sustain while held, release after `held` seconds. Levels in [0, 1].
struct Adsr {
    float attack = 0.005f;
    float decay = 0.1f;
    float sustain = 0.0f;
    float release = 0.05f;
    float at(float t, float held) const;
    float length(float held) const { return held + release; }
};

// Exponential glide from `from` to `to` Hz over `seconds`, then holds `to`.
struct Sweep {
    float from = 440.0f;
    float to = 440.0f;
    float seconds = 0.0f;
    float at(float t) const;
};

class OnePole {
public:
    static OnePole lowPass(float hz);
    static OnePole highPass(float hz);
    void setCutoff(float hz);
    float process(float x);

private:
    bool high_ = false;
    float a_ = 0.0f;  // smoothing coefficient
    float y_ = 0.0f;  // low-passed state
};

// RBJ biquad, transposed direct form II.
class Biquad {
public:
    enum class Kind { LowPass, HighPass, BandPass };
    Biquad(Kind kind, float hz, float q);
    static Biquad lowPass(float hz, float q = 0.7071f) { return {Kind::LowPass, hz, q}; }
    static Biquad highPass(float hz, float q = 0.7071f) { return {Kind::HighPass, hz, q}; }
    static Biquad bandPass(float hz, float q = 1.0f) { return {Kind::BandPass, hz, q}; }
    // Retunes without clearing the state, for sweeping a filter through a sound.
    void setCutoff(float hz);
    float process(float x);

private:
    Kind kind_;
    float q_;
    float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    float z1_ = 0, z2_ = 0;
};

// `seconds` of a wave gliding along `sweep`, shaped by `env` held for `held` seconds.
Samples tone(Wave wave, Sweep sweep, Adsr env, float held);
// Adds `add` times `gain` into `into` starting at `atSeconds`, growing `into` when needed.
void mix(Samples& into, const Samples& add, float gain = 1.0f, float atSeconds = 0.0f);
// Scales so the largest magnitude is `peak` (a silent buffer stays silent).
void normalize(Samples& s, float peak);
// Short fades at both ends, so a one-shot never starts or stops on a step.
void fadeEdges(Samples& s, float seconds);
// exp(-t / tau) one sample at a time, without an exp per sample.
struct Decay {
    float k;
    float v = 1.0f;
    explicit Decay(float tau);
    float next() {
        float r = v;
        v *= k;
        return r;
    }
};

float softClip(float x);
// Brings the last `seconds` down to zero: a building block cut off mid-decay clicks when mixed.
void fadeTail(Samples& s, float seconds);

// Turns s (loop length plus `crossfade` seconds of run-on) into a seamless loop of the loop length: the
// run-on is faded over the start, so the last sample leads into the first as it did in the material.
void makeLoop(Samples& s, float crossfade);

}  // namespace engine::synth
