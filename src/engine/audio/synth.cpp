/*
 * Builds mono sound buffers from seeded noise, oscillators, envelopes and filters, then mixes,
 * levels, fades and loops them. Noise, oscillators, filters and Decay carry state from sample to
 * sample, so separate sounds need separate instances. Adsr and Sweep keep none and are evaluated
 * at a time in seconds. tone joins an oscillator, a sweep and an envelope into one buffer, and the
 * functions after it change buffers in place.
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::synth {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kDt = 1.0f / static_cast<float>(kSampleRate);

uint32_t mixSeed(uint32_t x) {
    // splitmix-style scramble, so nearby seeds give unrelated streams
    x += 0x9e3779b9u;
    x = (x ^ (x >> 16)) * 0x85ebca6bu;
    x = (x ^ (x >> 13)) * 0xc2b2ae35u;
    x ^= x >> 16;
    // Xorshift never leaves a zero state, so a zero result is swapped for a fixed nonzero one.
    return x ? x : 0x1234567u;
}

// Keeps frequencies above zero and under half the sample rate, at most 21609 Hz, for the filter
// formulas.
float clampHz(float hz) { return std::clamp(hz, 1.0f, 0.49f * static_cast<float>(kSampleRate)); }

}  // namespace

size_t sampleCount(float seconds) {
    // The negated test also sends NaN to 0. Otherwise 0.5 s gives 22050 samples.
    if (!(seconds > 0.0f)) return 0;
    return static_cast<size_t>(std::lround(seconds * static_cast<float>(kSampleRate)));
}

float secondsOf(const Samples& s) { return static_cast<float>(s.size()) / static_cast<float>(kSampleRate); }

Decay::Decay(float tau) : k(std::exp(-kDt / std::max(tau, 1e-4f))) {}

float softClip(float x) { return std::tanh(x); }

void fadeTail(Samples& s, float seconds) {
    const size_t n = std::min(sampleCount(seconds), s.size());
    // i counts back from the end, so the last sample becomes 0. With n = 4 the last four gains are
    // 0.75, 0.5, 0.25 and 0.
    for (size_t i = 0; i < n; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(n);
}

// --- Noise ---

Noise::Noise(uint32_t seed) : state_(mixSeed(seed)) {}

float Noise::white() {
    // xorshift32
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The top 24 bits fit a float exactly, giving -1 up to just under 1.
    return static_cast<float>(state_ >> 8) * (2.0f / 16777216.0f) - 1.0f;
}

float Noise::pink() {
    // Paul Kellet's filter: a sum of one-poles that approximates -3 dB per octave.
    const float w = white();
    b_[0] = 0.99886f * b_[0] + w * 0.0555179f;
    b_[1] = 0.99332f * b_[1] + w * 0.0750759f;
    b_[2] = 0.96900f * b_[2] + w * 0.1538520f;
    b_[3] = 0.86650f * b_[3] + w * 0.3104856f;
    b_[4] = 0.55000f * b_[4] + w * 0.5329522f;
    b_[5] = -0.7616f * b_[5] - w * 0.0168980f;
    const float p = b_[0] + b_[1] + b_[2] + b_[3] + b_[4] + b_[5] + b_[6] + w * 0.5362f;
    // Stored after the sum, so this term reaches the output one sample later.
    b_[6] = w * 0.115926f;
    return std::clamp(p * 0.15f, -1.0f, 1.0f);
}

float Noise::range(float a, float b) { return a + (b - a) * (white() * 0.5f + 0.5f); }

// --- Oscillator ---

float Oscillator::next(float hz) {
    const float p = static_cast<float>(phase_);
    float out = 0.0f;
    switch (wave_) {
        case Wave::Sine: out = std::sin(kTwoPi * p); break;
        case Wave::Square: out = p < 0.5f ? 1.0f : -1.0f; break;
        case Wave::Saw: out = 2.0f * p - 1.0f; break;
        case Wave::Triangle: out = 1.0f - 4.0f * std::fabs(p - 0.5f); break;
    }
    phase_ += static_cast<double>(hz) / kSampleRate;
    // floor wraps negative phases too: -0.25 becomes 0.75.
    phase_ -= std::floor(phase_);
    return out;
}

// --- Envelopes ---

float Adsr::at(float t, float held) const {
    auto level = [this](float x) {
        if (x < 0.0f) return 0.0f;
        if (x < attack) return x / attack;
        x -= std::max(attack, 0.0f);
        if (x < decay) return 1.0f - (1.0f - sustain) * (x / decay);
        return sustain;
    };
    if (t < 0.0f) return 0.0f;
    if (t < held) return level(t);
    if (release <= 0.0f) return 0.0f;
    const float r = (t - held) / release;
    // Release falls from the level reached at `held`, so a note let go early doesn't jump. With
    // attack 0.1, held 0.05 and release 0.1, t = 0.1 gives 0.5 * 0.5 = 0.25.
    return r >= 1.0f ? 0.0f : level(held) * (1.0f - r);
}

float Sweep::at(float t) const {
    if (seconds <= 0.0f || from <= 0.0f || to <= 0.0f || t >= seconds) return to;
    if (t <= 0.0f) return from;
    // Equal times give equal ratios: 220 to 880 Hz passes 440 halfway.
    return from * std::pow(to / from, t / seconds);
}

// --- Filters ---

OnePole OnePole::lowPass(float hz) {
    OnePole f;
    f.setCutoff(hz);
    return f;
}

OnePole OnePole::highPass(float hz) {
    OnePole f = lowPass(hz);
    f.high_ = true;
    return f;
}

void OnePole::setCutoff(float hz) { a_ = 1.0f - std::exp(-kTwoPi * clampHz(hz) * kDt); }

float OnePole::process(float x) {
    y_ += a_ * (x - y_);
    return high_ ? x - y_ : y_;
}

Biquad::Biquad(Kind kind, float hz, float q) : kind_(kind), q_(std::max(q, 0.05f)) { setCutoff(hz); }

void Biquad::setCutoff(float hz) {
    const float w0 = kTwoPi * clampHz(hz) * kDt;
    const float c = std::cos(w0);
    const float alpha = std::sin(w0) / (2.0f * q_);
    // w0 lies between 0 and pi and q_ is at least 0.05, so alpha is positive and the divisions by
    // a0 below never meet zero.
    const float a0 = 1.0f + alpha;
    float b0 = 0, b1 = 0, b2 = 0;
    switch (kind_) {
        case Kind::LowPass: b0 = b2 = (1.0f - c) * 0.5f, b1 = 1.0f - c; break;
        case Kind::HighPass: b0 = b2 = (1.0f + c) * 0.5f, b1 = -(1.0f + c); break;
        case Kind::BandPass: b0 = alpha, b1 = 0.0f, b2 = -alpha; break;
    }
    b0_ = b0 / a0;
    b1_ = b1 / a0;
    b2_ = b2 / a0;
    a1_ = -2.0f * c / a0;
    a2_ = (1.0f - alpha) / a0;
}

float Biquad::process(float x) {
    const float y = b0_ * x + z1_;
    // z1_ needs z2_ from the previous sample, so it must be updated first.
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return y;
}

// --- Buffers ---

Samples tone(Wave wave, Sweep sweep, Adsr env, float held) {
    Samples out(sampleCount(env.length(held)));
    Oscillator osc(wave);
    const bool glides = sweep.seconds > 0.0f && sweep.from != sweep.to;
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) * kDt;
        out[i] = osc.next(glides ? sweep.at(t) : sweep.to) * env.at(t, held);
    }
    return out;
}

void mix(Samples& into, const Samples& add, float gain, float atSeconds) {
    const size_t start = sampleCount(atSeconds);
    if (into.size() < start + add.size()) into.resize(start + add.size(), 0.0f);
    for (size_t i = 0; i < add.size(); ++i) into[start + i] += add[i] * gain;
}

void normalize(Samples& s, float peak) {
    float m = 0.0f;
    for (float v : s) m = std::max(m, std::fabs(v));
    if (m <= 1e-9f) return;
    const float k = peak / m;
    for (float& v : s) v *= k;
}

void fadeEdges(Samples& s, float seconds) {
    // Capped at half the buffer so the two fades never overlap and no sample is scaled twice.
    const size_t n = std::min(sampleCount(seconds), s.size() / 2);
    for (size_t i = 0; i < n; ++i) {
        const float g = static_cast<float>(i) / static_cast<float>(n);
        s[i] *= g;
        s[s.size() - 1 - i] *= g;
    }
}

void makeLoop(Samples& s, float crossfade) {
    // With at most half the buffer as run-on, the samples read from the end are never ones already
    // rewritten at the start.
    const size_t x = std::min(sampleCount(crossfade), s.size() / 2);
    if (x == 0) return;
    const size_t loopLength = s.size() - x;
    // Equal-power: the layers are noise-like and uncorrelated, so the level stays even through the fade.
    for (size_t i = 0; i < x; ++i) {
        const float w = static_cast<float>(i) / static_cast<float>(x) * (kPi * 0.5f);
        // At i = 0 the weight is all run-on: with 10 samples and x = 2, s[0] becomes s[8], which
        // followed s[7], the new last sample.
        s[i] = s[i] * std::sin(w) + s[loopLength + i] * std::cos(w);
    }
    s.resize(loopLength);
}

}  // namespace engine::synth
