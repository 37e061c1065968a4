/*
 * Synthesises the game's sound effects from oscillators, noise, filters and envelopes. Small
 * building blocks such as clicks, thumps and swishes return sample buffers, which the recipes mix
 * at chosen times and then fade and normalise. The table in library() ties each name to a length
 * and a recipe, and make, lengthOf, names and registerSounds all read it. A recipe's seed is
 * combined with a hash of its name, so sounds given the same seed still draw different noise. A
 * recipe's length must agree with its entry in the table.
 */
#include "content/sounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <utility>

#include "engine/audio/audio_clip.h"
#include "engine/audio/synth.h"

namespace content::sounds {

using namespace engine::synth;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;
// The time of one sample in seconds; the loops multiply the index by it rather than adding it up,
// so rounding errors do not accumulate.
constexpr float kDt = 1.0f / static_cast<float>(kSampleRate);

// The 32-bit FNV-1a hash, relying on unsigned wrap-around. It is written out because std::hash may
// differ between standard libraries, which would change the seeds. The cast gives bytes above 127
// the same value whether char is signed or not.
uint32_t nameHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}


// A short metallic contact: a tick of bright noise and a few inharmonic damped partials.
Samples metalClick(Noise& n, float hz, float strength, float ring = 0.02f) {
    // Leaves room for five time constants of the ringing, by which point it is below 1% (e^-5).
    // The default ring of 0.02 gives 0.12 seconds.
    Samples out(sampleCount(0.02f + ring * 5.0f));
    Biquad tickFilter = Biquad::highPass(2500.0f, 0.9f);
    // Ratios that are not whole numbers make it sound like metal rather than a note: 2000 Hz gives
    // 2000, 2940 and 4180. The gains below add up to 1, so the ringing stays within the range of a
    // single sine.
    const std::array<float, 3> ratios{1.0f, 1.47f, 2.09f};
    const std::array<float, 3> gains{0.5f, 0.3f, 0.2f};
    std::array<Oscillator, 3> partials{Oscillator(Wave::Sine), Oscillator(Wave::Sine, 0.3f),
                                       Oscillator(Wave::Sine, 0.7f)};
    Decay tick(0.0015f), body(ring);
    for (float& v : out) {
        float ringing = 0.0f;
        for (size_t p = 0; p < partials.size(); ++p) ringing += partials[p].next(hz * ratios[p]) * gains[p];
        v = strength * (tickFilter.process(n.white()) * tick.next() * 0.9f + ringing * body.next() * 0.6f);
    }
    fadeTail(out, 0.01f);
    return out;
}

// A low body hit: a sine dropping in pitch.
Samples thump(float fromHz, float toHz, float tau, float seconds) {
    Samples out(sampleCount(seconds));
    Oscillator osc(Wave::Sine);
    // The pitch finishes its drop after 2.5 time constants, while the hit can still be heard. With
    // a tau of 0.032 the drop takes 0.08 seconds, even if the buffer runs for 0.16.
    Sweep sweep{fromHz, toHz, std::min(seconds, tau * 2.5f)};
    Decay env(tau);
    for (size_t i = 0; i < out.size(); ++i) out[i] = osc.next(sweep.at(static_cast<float>(i) * kDt)) * env.next();
    fadeTail(out, 0.02f);
    return out;
}

// Filtered noise with an exponential decay.
Samples noiseBurst(Noise& n, Biquad filter, float tau, float seconds, bool pink = false) {
    // The filter comes in by value, so each burst works on its own copy and leaves the caller's
    // state alone.
    Samples out(sampleCount(seconds));
    Decay env(tau);
    for (float& v : out) v = filter.process(pink ? n.pink() : n.white()) * env.next();
    fadeTail(out, 0.02f);
    return out;
}

// Noise through a band-pass whose centre glides, with a bell-shaped level: cloth, slides, swishes.
Samples swish(Noise& n, float fromHz, float toHz, float q, float seconds) {
    Samples out(sampleCount(seconds));
    Biquad bp = Biquad::bandPass(fromHz, q);
    Sweep sweep{fromHz, toHz, seconds};
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) * kDt;
        // The centre moves once every 32 samples, which is smooth enough to hear as a glide and
        // saves recomputing the filter for each sample.
        if (i % 32 == 0) bp.setCutoff(sweep.at(t));
        // Squared below, the half sine starts and ends at about zero, so no fade is needed: the
        // level is 0.5 a quarter of the way in and 1 in the middle.
        const float bell = std::sin(kPi * t / seconds);
        out[i] = bp.process(n.white()) * bell * bell;
    }
    return out;
}

// A one-shot's last steps: cut to its length, soften its ends, set its peak.
Samples finished(Samples out, float seconds, float peak, float edge = 0.002f) {
    // The order matters: cutting first puts the fade on the real end, and normalising last makes
    // the peak exact after the fade has taken its share. A shorter buffer is padded with silence.
    out.resize(sampleCount(seconds));
    fadeEdges(out, edge);
    normalize(out, peak);
    return out;
}

// Two strikes of one hoof, the second weaker and slightly off in pitch. The variant indexes the
// tables below and must be 0 to 3. Variant 0 drops from 182.4 to 57.6 Hz and strikes again at
// 0.048 seconds. Even the latest second strike, at 0.070 with a thump of 0.16, ends at 0.23,
// inside the 0.26 second buffer.
Samples hoof(uint32_t seed, int variant) {
    Noise n(seed);
    const std::array<float, 4> base{96.0f, 112.0f, 84.0f, 122.0f};
    const std::array<float, 4> dirt{1500.0f, 1900.0f, 1250.0f, 2200.0f};
    const std::array<float, 4> second{0.048f, 0.060f, 0.042f, 0.070f};
    Samples out(sampleCount(0.26f));
    auto hit = [&](float at, float strength, float pitch) {
        mix(out, thump(base[variant] * 1.9f * pitch, base[variant] * 0.6f * pitch, 0.032f, 0.16f), 0.9f * strength, at);
        mix(out, noiseBurst(n, Biquad::lowPass(dirt[variant], 0.8f), 0.018f, 0.1f), 0.7f * strength, at);
        // loose grit kicked up by the hoof
        Samples grit(sampleCount(0.07f));
        Biquad bp = Biquad::bandPass(3200.0f, 1.5f);
        Decay env(0.03f);
        // Only noise values above 0.94 let a spike through, and a second draw sets its size, so
        // the grit comes as sparse ticks that the band-pass rings on.
        for (float& v : grit) v = bp.process(n.white() > 0.94f ? n.white() * 4.0f : 0.0f) * env.next();
        fadeTail(grit, 0.015f);
        mix(out, grit, 0.35f * strength, at + 0.004f);
    };
    hit(0.004f, 1.0f, 1.0f);
    hit(second[variant], n.range(0.45f, 0.65f), n.range(0.9f, 1.1f));
    fadeEdges(out, 0.003f);
    normalize(out, 0.9f);
    return out;
}

// Pink noise through a low-pass that drifts, with slow gusts.
Samples wind(Noise& n, float seconds, float cutoff) {
    Samples out(sampleCount(seconds));
    Biquad lp = Biquad::lowPass(cutoff, 0.9f);
    OnePole hp = OnePole::highPass(60.0f);
    // Random phases make the gusts fall at different moments for each seed.
    const float p1 = n.range(0.0f, kTwoPi), p2 = n.range(0.0f, kTwoPi);
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) * kDt;
        // Ranges from 0.3 to 1.7, so a cutoff of 650 Hz wanders between 195 and 1105 Hz. The two
        // periods are unrelated, which hides the repetition.
        const float drift = 1.0f + 0.45f * std::sin(kTwoPi * t / 3.3f + p1) + 0.25f * std::sin(kTwoPi * t / 1.45f + p2);
        if (i % 64 == 0) lp.setCutoff(cutoff * drift);
        // Stays between 0.3 and 1, so the wind never drops to silence.
        const float gust = 0.65f + 0.35f * std::sin(kTwoPi * t / 4.7f + p2);
        out[i] = hp.process(lp.process(n.pink())) * gust;
    }
    return out;
}

// A songbird phrase: a few fast up-down whistles with a trill.
Samples birdCall(Noise& n) {
    const float pitch = n.range(2600.0f, 4800.0f);
    // The cast drops the fraction, giving 2 to 5 notes.
    const int notes = 2 + static_cast<int>(n.range(0.0f, 3.99f));
    const float trill = n.range(18.0f, 45.0f);
    Samples out;
    float at = 0.0f;
    for (int k = 0; k < notes; ++k) {
        const float len = n.range(0.05f, 0.13f);
        const float up = n.range(0.8f, 1.35f);
        Samples note(sampleCount(len));
        Oscillator osc(Wave::Sine);
        for (size_t i = 0; i < note.size(); ++i) {
            const float t = static_cast<float>(i) * kDt;
            const float x = t / len;
            // The first factor bends the note towards `up` at its middle and back: a pitch of 3000
            // with `up` at 1.2 peaks at 3600, and values below 1 dip instead. The second is the
            // trill, 4% either way.
            const float hz = pitch * (1.0f + (up - 1.0f) * std::sin(kPi * x)) * (1.0f + 0.04f * std::sin(kTwoPi * trill * t));
            const float env = std::sin(kPi * x);
            note[i] = osc.next(hz) * env * env;
        }
        // The phrase starts as an empty buffer and relies on mix to lengthen it for each note.
        mix(out, note, n.range(0.6f, 1.0f), at);
        at += len + n.range(0.03f, 0.1f);
    }
    return out;
}

// A cricket: bursts of a near-sine pulsed a few times per chirp, repeating.
void crickets(Samples& out, float hz, float period, float offset, int pulses, float gain) {
    constexpr float pulseLen = 0.013f, gap = 0.009f;
    Oscillator osc(Wave::Sine);
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) * kDt;
        float local = std::fmod(t + offset, period);
        float env = 0.0f;
        // Each pulse slot lasts 0.022 seconds. At 0.05 into a chirp the slot is 2 and the time
        // within it 0.006, which is inside the 0.013 of sound; from slot `pulses` on, the chirp is
        // silent until the next period.
        const int pulse = static_cast<int>(local / (pulseLen + gap));
        const float inPulse = local - static_cast<float>(pulse) * (pulseLen + gap);
        if (pulse < pulses && inPulse < pulseLen) env = std::sin(kPi * inPulse / pulseLen);
        // The oscillator advances even while the envelope is zero, so the tone keeps its phase
        // across the gaps.
        const float s = osc.next(hz);
        // Adds to what is already in the buffer, so several crickets can be layered. The cubed
        // term brings in a little third harmonic.
        out[i] += (s + 0.15f * s * s * s) * env * gain;
    }
}

Samples owlHoot(Noise& n, float held) {
    // The extra 0.2 seconds hold the envelope's 0.16 second release.
    Samples out(sampleCount(held + 0.2f));
    Oscillator osc(Wave::Sine), over(Wave::Sine);
    Biquad breath = Biquad::bandPass(420.0f, 2.0f);
    const Adsr env{0.07f, 0.1f, 0.8f, 0.16f};
    const float hz = 355.0f;
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) * kDt;
        // The pitch sinks by 6% over the hoot, from 355 to about 334 Hz.
        const float f = hz * (1.0f - 0.06f * std::min(t / (held + 0.2f), 1.0f));
        const float e = env.at(t, held);
        out[i] = (osc.next(f) + 0.12f * over.next(2.0f * f) + 0.25f * breath.process(n.white())) * e;
    }
    return out;
}

Samples forestDay(uint32_t seed) {
    constexpr float loop = 6.0f, fade = 0.5f;
    Noise n(seed);
    // Rendered half a second longer than the loop; makeLoop uses that surplus to hide the seam,
    // and the result has the 6 seconds given in the table.
    Samples out = wind(n, loop + fade, 650.0f);
    for (float& v : out) v *= 2.2f;
    // birds sing inside the loop, clear of the run-on that is faded over the start
    float at = n.range(0.6f, 1.2f);
    while (at < loop - 1.0f) {
        mix(out, birdCall(n), n.range(0.1f, 0.22f), at);
        at += n.range(0.7f, 1.6f);
    }
    makeLoop(out, fade);
    normalize(out, 0.8f);
    return out;
}

// Wind with two crickets of different pitch and period, which drift against each other, and one
// owl phrase. The phrase ends by 2.4 + 1.3 + 0.62 = 4.32 seconds at the latest, well before the
// part that makeLoop blends.
Samples forestNight(uint32_t seed) {
    constexpr float loop = 7.0f, fade = 0.5f;
    Noise n(seed);
    Samples out = wind(n, loop + fade, 380.0f);
    for (float& v : out) v *= 2.4f;
    crickets(out, 4350.0f, 0.41f, 0.0f, 3, 0.05f);
    crickets(out, 4020.0f, 0.57f, 0.23f, 4, 0.035f);
    // hoo ... hoo-hoo hoooo
    const float t0 = n.range(1.6f, 2.4f);
    mix(out, owlHoot(n, 0.3f), 0.3f, t0);
    mix(out, owlHoot(n, 0.12f), 0.25f, t0 + 0.75f);
    mix(out, owlHoot(n, 0.12f), 0.25f, t0 + 1.0f);
    mix(out, owlHoot(n, 0.42f), 0.3f, t0 + 1.3f);
    makeLoop(out, fade);
    normalize(out, 0.8f);
    return out;
}

// A train rolling on: steam chuffs four to the bar, wheels clicking over rail joints, a low rumble.
Samples trainAmbience(uint32_t seed) {
    constexpr float loop = 4.0f, fade = 0.3f;
    Noise n(seed);
    Samples out(sampleCount(loop + fade));
    Biquad rumble = Biquad::lowPass(90.0f, 0.8f);
    Biquad chuffBp = Biquad::bandPass(700.0f, 0.6f);
    constexpr float chuffEvery = 0.25f;
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) * kDt;
        // Runs from 0 to 1 within each chuff, and the exponential has fallen to about 1% halfway
        // through.
        const float phase = std::fmod(t, chuffEvery) / chuffEvery;
        // The first of every four chuffs is full strength and the others 0.6. Four chuffs last one
        // second, so the 4 second loop holds whole bars and the run-on repeats the beat of the
        // start.
        const float chuff = std::exp(-phase * 9.0f) * (std::fmod(t, chuffEvery * 4.0f) < chuffEvery ? 1.0f : 0.6f);
        out[i] = rumble.process(n.white()) * 2.5f + chuffBp.process(n.white()) * chuff * 0.9f;
    }
    // Clack-clack of the wheels over each joint.
    for (float t = 0.1f; t < loop + fade; t += 1.0f) {
        for (float gap : {0.0f, 0.14f}) {
            Samples clack = tone(Wave::Square, {1200.0f, 500.0f, 0.03f}, {0.001f, 0.03f, 0.0f, 0.02f}, 0.02f);
            mix(out, clack, 0.25f, t + gap);
        }
    }
    // Brings the buffer back to exactly loop + fade, in case mixing a clack lengthened it, so that
    // the blend takes the intended stretch.
    out.resize(sampleCount(loop + fade));
    makeLoop(out, fade);
    normalize(out, 0.75f);
    return out;
}

// A fire crackling in the yard at night, crickets around it.
Samples shelterAmbience(uint32_t seed) {
    constexpr float loop = 6.0f, fade = 0.4f;
    Noise n(seed);
    Samples out = wind(n, loop + fade, 300.0f);
    Biquad roar = Biquad::lowPass(250.0f, 0.7f);
    for (float& v : out) v = v * 1.2f + roar.process(n.pink()) * 0.6f;
    crickets(out, 4200.0f, 0.47f, 0.1f, 3, 0.04f);
    // Crackles: short bright pops at random moments.
    Biquad popBp = Biquad::highPass(2500.0f, 0.7f);
    // Sixty pops, each starting at full gain and falling in a straight line to nearly zero over 4
    // to 20 milliseconds. The bounds check keeps a pop from writing past the end.
    for (int k = 0; k < 60; ++k) {
        const float at = n.range(0.0f, loop + fade - 0.05f);
        const size_t start = sampleCount(at), len = sampleCount(n.range(0.004f, 0.02f));
        const float gain = n.range(0.2f, 0.8f);
        for (size_t i = 0; i < len && start + i < out.size(); ++i)
            out[start + i] += popBp.process(n.white()) * gain * (1.0f - static_cast<float>(i) / static_cast<float>(len));
    }
    makeLoop(out, fade);
    normalize(out, 0.75f);
    return out;
}

Samples horseBreath(uint32_t seed) {
    Noise n(seed);
    Samples out(sampleCount(1.05f));
    // a short snort, then a fluttering exhale through the lips
    Biquad snortBp = Biquad::bandPass(1500.0f, 0.9f);
    // With no sustain and a hold of 0.2, equal to attack plus decay, the snort has died out by the
    // time it is released.
    const Adsr snort{0.02f, 0.18f, 0.0f, 0.0f};
    Biquad exhaleBp = Biquad::bandPass(850.0f, 0.7f);
    OnePole flutterLp = OnePole::lowPass(320.0f);
    const Adsr exhale{0.12f, 0.55f, 0.2f, 0.15f};
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) * kDt;
        const float s = snortBp.process(n.white()) * snort.at(t, 0.2f);
        // The exhale has its own clock, which starts 0.18 seconds in, just before the snort is
        // over. Its hold of 0.7 and release of 0.15 end at 1.03, within the 1.05 second buffer.
        const float te = t - 0.18f;
        // Swings between 0.1 and 1, 23 times a second.
        const float flutter = 0.55f + 0.45f * std::sin(kTwoPi * 23.0f * te);
        const float e = exhaleBp.process(n.pink()) * 0.8f + flutterLp.process(n.white()) * 1.6f * flutter;
        out[i] = s + e * exhale.at(te, 0.7f) * 0.7f;
    }
    fadeEdges(out, 0.005f);
    normalize(out, 0.85f);
    return out;
}

// The entries in library() fill this by position, so the order of the fields must not change.
// Names ending in Hz, From and To are frequencies; the Tau fields and `seconds` are times in
// seconds.
struct ShotParams {
    float crackHz, crackTau, bodyHz, bodyTau, thumpFrom, thumpTo, thumpTau, tailHz, tailTau, seconds;
};

Samples gunshot(uint32_t seed, const ShotParams& p) {
    Noise n(seed);
    Samples out(sampleCount(p.seconds));
    Biquad crack = Biquad::highPass(p.crackHz, 0.8f);
    Biquad body = Biquad::lowPass(p.bodyHz, 0.8f);
    Biquad tail = Biquad::lowPass(p.tailHz, 0.7f);
    Decay crackEnv(p.crackTau), bodyEnv(p.bodyTau), tailEnv(p.tailTau);
    // The body darkens to a quarter of its cutoff within 0.12 seconds: from 5000 to 1250 Hz for
    // the pistol.
    const Sweep bodySweep{p.bodyHz, p.bodyHz * 0.25f, 0.12f};
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) * kDt;
        if (i % 32 == 0) body.setCutoff(bodySweep.at(t));
        // Crack and body filter the same noise sample, so they are heard as one event; the tail
        // draws its own.
        const float w = n.white();
        // The tail fades in over 10 milliseconds and leaves the first snap to the crack and body.
        const float tailRise = std::min(t / 0.01f, 1.0f);
        out[i] = crack.process(w) * crackEnv.next() * 1.1f + body.process(w) * bodyEnv.next() * 0.9f +
                 tail.process(n.pink()) * tailEnv.next() * tailRise * 0.35f;
    }
    mix(out, thump(p.thumpFrom, p.thumpTo, p.thumpTau, std::min(p.seconds, 0.4f)), 0.9f);
    // early reflections off the trees along the road
    Samples dry(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::min(out.size(), sampleCount(0.12f))));
    fadeTail(dry, 0.04f);
    mix(out, dry, 0.22f, 0.037f);
    mix(out, dry, 0.12f, 0.081f);
    // Drops whatever the mixing may have added past the declared length.
    out.resize(sampleCount(p.seconds));
    // Clipping comes after the layers and echoes are together, so it squeezes them as a whole; the
    // fade and the final peak have to follow it.
    for (float& v : out) v = softClip(v * 1.4f);
    fadeEdges(out, 0.002f);
    normalize(out, 0.95f);
    return out;
}

Samples dryFire(uint32_t seed) {
    Noise n(seed);
    // This click lasts 0.02 + 5 * 0.012 = 0.08 seconds, and finished pads it to 0.12.
    Samples out = metalClick(n, 2600.0f, 0.8f, 0.012f);
    return finished(std::move(out), 0.12f, 0.8f);
}

// A release click, the slide out from 0.03 to 0.17, then a duller click at 0.2.
Samples magOut(uint32_t seed) {
    Noise n(seed);
    Samples out(sampleCount(0.34f));
    mix(out, metalClick(n, 3200.0f, 0.6f, 0.01f));
    mix(out, swish(n, 2800.0f, 1600.0f, 2.0f, 0.14f), 0.4f, 0.03f);
    mix(out, metalClick(n, 1400.0f, 0.8f, 0.025f), 1.0f, 0.2f);
    return finished(std::move(out), 0.34f, 0.85f);
}

Samples magIn(uint32_t seed) {
    Noise n(seed);
    Samples out(sampleCount(0.32f));
    mix(out, swish(n, 1400.0f, 2600.0f, 2.0f, 0.11f), 0.45f);
    // The click and the thump both start at 0.11, the moment the rising slide ends, so the
    // magazine seems to stop against something.
    mix(out, metalClick(n, 1800.0f, 1.0f, 0.025f), 1.0f, 0.11f);
    mix(out, thump(220.0f, 120.0f, 0.02f, 0.08f), 0.5f, 0.11f);
    return finished(std::move(out), 0.32f, 0.9f);
}

Samples bolt(uint32_t seed) {
    Noise n(seed);
    Samples out(sampleCount(0.42f));
    mix(out, metalClick(n, 2000.0f, 0.8f, 0.02f));
    // The pull back falls in pitch and ends at 0.14; the push forward rises from 0.15 to 0.25, and
    // the louder closing click follows at 0.26.
    mix(out, swish(n, 1800.0f, 1100.0f, 1.6f, 0.12f), 0.35f, 0.02f);
    mix(out, swish(n, 1100.0f, 2000.0f, 1.6f, 0.1f), 0.35f, 0.15f);
    mix(out, metalClick(n, 1700.0f, 1.0f, 0.028f), 1.0f, 0.26f);
    return finished(std::move(out), 0.42f, 0.9f);
}

Samples reloadStart(uint32_t seed) {
    Noise n(seed);
    Samples out(sampleCount(0.36f));
    mix(out, swish(n, 900.0f, 1600.0f, 0.7f, 0.25f), 0.6f);
    // Starts at 0.22, slightly before the swish ends at 0.25, so the two run together.
    mix(out, metalClick(n, 2400.0f, 0.5f, 0.015f), 1.0f, 0.22f);
    return finished(std::move(out), 0.36f, 0.75f, 0.003f);
}

Samples draw(uint32_t seed) {
    Noise n(seed);
    Samples out(sampleCount(0.42f));
    // A wide upward glide, over at 0.26, just before the click at 0.28.
    mix(out, swish(n, 600.0f, 3500.0f, 1.2f, 0.26f), 0.8f);
    mix(out, metalClick(n, 2800.0f, 0.6f, 0.018f), 1.0f, 0.28f);
    return finished(std::move(out), 0.42f, 0.8f, 0.003f);
}

// A throat: a rough saw through two or three formants, with breath.
struct Throat {
    float f0;
    // Centre frequencies of the band-passes in throat(), from the loudest to the faintest; the
    // breath noise is centred at 1.3 times f1.
    float f1, f2, f3;
    float seconds;
    float fall;  // share of pitch lost by the end
};

Samples throat(Noise& n, const Throat& v, const Adsr& env) {
    Samples out(sampleCount(v.seconds));
    Oscillator saw(Wave::Saw), vib(Wave::Sine);
    Biquad b1 = Biquad::bandPass(v.f1, 4.0f), b2 = Biquad::bandPass(v.f2, 5.0f), b3 = Biquad::bandPass(v.f3, 6.0f);
    Biquad breath = Biquad::bandPass(v.f1 * 1.3f, 1.2f);
    OnePole jitterLp = OnePole::lowPass(6.0f);
    OnePole bodyLp = OnePole::lowPass(700.0f);
    // The envelope is released early enough to finish inside the buffer: a groan of 1.45 seconds
    // with a release of 0.35 is held for 1.1. `seconds` must therefore exceed the release.
    const float held = v.seconds - env.release;
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) * kDt;
        const float x = t / v.seconds;
        // The low-pass leaves little of the noise, so the result is scaled up again.
        const float jitter = jitterLp.process(n.white()) * 2.5f;  // slow wandering pitch
        // An arch of 12% peaks in the middle while `fall` pulls steadily down. Before vibrato and
        // jitter, the first groan goes from 86 Hz to about 91 halfway and ends near 76.
        const float hz = v.f0 * (1.0f + 0.12f * std::sin(kPi * x) - v.fall * x) * (1.0f + 0.03f * vib.next(5.2f) + 0.05f * jitter);
        // A fast wobble in loudness, 27 times a second, that makes the voice growl.
        const float rough = 1.0f + 0.35f * std::sin(kTwoPi * 27.0f * t);
        const float s = saw.next(hz) * rough;
        const float voiced = b1.process(s) * 1.0f + b2.process(s) * 0.6f + b3.process(s) * 0.25f + bodyLp.process(s) * 0.35f;
        out[i] = (voiced + breath.process(n.white()) * 0.12f) * env.at(t, held);
    }
    // saturate, then take the fizz off the top that the clipping adds
    OnePole dark = OnePole::lowPass(3200.0f);
    for (float& s : out) s = dark.process(softClip(s * 2.2f));
    return out;
}

// Used by both groan() and the table, so the declared lengths cannot drift from the real ones.
constexpr std::array<float, 3> kGroanSeconds{1.45f, 1.75f, 1.2f};

// The variant must be 0 to 2; each has its own pitch, formants and length.
Samples groan(uint32_t seed, int variant) {
    Noise n(seed);
    const std::array<Throat, 3> voices{Throat{86.0f, 520.0f, 980.0f, 2400.0f, kGroanSeconds[0], 0.12f},
                                      Throat{70.0f, 450.0f, 870.0f, 2250.0f, kGroanSeconds[1], 0.2f},
                                      Throat{102.0f, 610.0f, 1120.0f, 2550.0f, kGroanSeconds[2], 0.05f}};
    Samples out = throat(n, voices[variant], Adsr{0.16f, 0.4f, 0.75f, 0.35f});
    fadeEdges(out, 0.005f);
    normalize(out, 0.9f);
    return out;
}

Samples zombieDie(uint32_t seed) {
    Noise n(seed);
    // The pitch falls by half, from 98 to 49 Hz, as the voice gives out.
    Samples out = throat(n, Throat{98.0f, 560.0f, 1000.0f, 2400.0f, 1.4f, 0.5f}, Adsr{0.08f, 0.3f, 0.8f, 0.5f});
    // the body hits the ground
    mix(out, thump(85.0f, 38.0f, 0.07f, 0.35f), 0.6f, 1.32f);
    mix(out, noiseBurst(n, Biquad::lowPass(900.0f, 0.8f), 0.05f, 0.3f), 0.4f, 1.32f);
    return finished(std::move(out), 1.8f, 0.9f, 0.005f);
}

Samples zombieHit(uint32_t seed) {
    Noise n(seed);
    Samples out(sampleCount(0.3f));
    mix(out, thump(150.0f, 52.0f, 0.045f, 0.25f), 0.9f);
    mix(out, noiseBurst(n, Biquad::lowPass(1300.0f, 0.8f), 0.035f, 0.2f), 0.7f);
    mix(out, swish(n, 1100.0f, 450.0f, 3.0f, 0.12f), 0.6f, 0.01f);
    out.resize(sampleCount(0.3f));
    // Clipping glues the thump, noise and swish into one blow, and the normalising below restores
    // a known peak.
    for (float& v : out) v = softClip(v * 1.5f);
    fadeEdges(out, 0.002f);
    normalize(out, 0.9f);
    return out;
}

Samples gore(uint32_t seed) {
    Noise n(seed);
    Samples out(sampleCount(0.55f));
    for (int k = 0; k < 5; ++k) {
        // The first squelch starts at once so that the sound has no delay; the other four are
        // scattered. The latest can end at 0.33 + 0.12 = 0.45, inside the buffer.
        const float at = k == 0 ? 0.0f : n.range(0.02f, 0.33f);
        mix(out, swish(n, n.range(900.0f, 1600.0f), n.range(220.0f, 420.0f), 3.5f, n.range(0.06f, 0.12f)),
            n.range(0.5f, 1.0f), at);
    }
    mix(out, thump(120.0f, 50.0f, 0.05f, 0.2f), 0.5f);
    return finished(std::move(out), 0.55f, 0.9f);
}

// A small bell: a fundamental with inharmonic overtones that die away faster.
Samples bell(float hz, float tau, float seconds) {
    Samples out(sampleCount(seconds));
    Oscillator a(Wave::Sine), b(Wave::Sine), c(Wave::Sine);
    // The higher partials die two and four times as fast, so the bell starts bright and ends as an
    // almost pure tone.
    Decay ea(tau), eb(tau * 0.5f), ec(tau * 0.25f);
    for (float& v : out) v = a.next(hz) * ea.next() + 0.35f * b.next(hz * 2.76f) * eb.next() + 0.2f * c.next(hz * 5.4f) * ec.next();
    fadeTail(out, 0.03f);
    return out;
}

Samples pickupMoney(uint32_t seed) {
    Noise n(seed);
    Samples out(sampleCount(0.45f));
    mix(out, metalClick(n, 4200.0f, 0.3f, 0.006f));
    mix(out, bell(1975.5f, 0.1f, 0.3f), 0.6f, 0.0f);
    // The second, higher bell enters at 0.075 while the first still rings, and ends at 0.435,
    // within the 0.45 second length.
    mix(out, bell(2637.0f, 0.12f, 0.36f), 0.6f, 0.075f);
    return finished(std::move(out), 0.45f, 0.8f, 0.003f);
}

Samples pickupMagazine(uint32_t seed) {
    Noise n(seed);
    Samples out(sampleCount(0.3f));
    mix(out, metalClick(n, 1500.0f, 1.0f, 0.02f));
    Samples blip = tone(Wave::Square, Sweep{600.0f, 900.0f, 0.08f}, Adsr{0.005f, 0.06f, 0.3f, 0.05f}, 0.08f);
    // Takes the harsh edge off the square wave before it is mixed under the click.
    OnePole lp = OnePole::lowPass(2500.0f);
    for (float& v : blip) v = lp.process(v);
    mix(out, blip, 0.35f, 0.05f);
    return finished(std::move(out), 0.3f, 0.8f, 0.003f);
}

// Draws no noise, so the seed is ignored; the parameter is there to fit Maker. The four notes
// start 0.08 seconds apart, and equal sweep ends keep each pitch steady.
Samples pickupHealth(uint32_t) {
    Samples out(sampleCount(0.62f));
    const std::array<float, 4> notes{523.25f, 659.25f, 783.99f, 1046.5f};  // C E G C
    for (size_t k = 0; k < notes.size(); ++k)
        mix(out, tone(Wave::Triangle, Sweep{notes[k], notes[k], 0.0f}, Adsr{0.005f, 0.1f, 0.4f, 0.15f}, 0.08f), 0.5f,
            0.08f * static_cast<float>(k));
    return finished(std::move(out), 0.62f, 0.75f, 0.003f);
}

Samples buttonClick(uint32_t seed) {
    Noise n(seed);
    Samples out(sampleCount(0.06f));
    Oscillator a(Wave::Sine), b(Wave::Sine);
    // Very short decays: even the slowest passes seven time constants within the 0.06 second
    // buffer.
    Decay ea(0.008f), eb(0.004f), tick(0.0008f);
    OnePole hp = OnePole::highPass(3000.0f);
    for (float& v : out) v = a.next(1500.0f) * ea.next() + 0.4f * b.next(3100.0f) * eb.next() + 0.5f * hp.process(n.white()) * tick.next();
    fadeEdges(out, 0.001f);
    normalize(out, 0.7f);
    return out;
}

Samples playerHurt(uint32_t seed) {
    Noise n(seed);
    // Held for 0.4 - 0.18 = 0.22 seconds; finished then pads the cry to 0.45.
    Samples out = throat(n, Throat{175.0f, 640.0f, 1150.0f, 2600.0f, 0.4f, 0.3f}, Adsr{0.02f, 0.15f, 0.6f, 0.18f});
    mix(out, thump(95.0f, 45.0f, 0.055f, 0.25f), 0.7f);
    mix(out, noiseBurst(n, Biquad::lowPass(900.0f, 0.8f), 0.03f, 0.15f), 0.5f);
    return finished(std::move(out), 0.45f, 0.9f, 0.003f);
}

using Maker = std::function<Samples(uint32_t)>;

// One row of the table. `seconds` is typed in by hand for most sounds, so a change to a recipe's
// length has to be repeated there.
struct Entry {
    std::string name;
    float seconds;  // what make() gives, known without making it
    Maker make;
};

// Built once, on first use, and never changed afterwards. registerSounds relies on that, because
// it keeps references to the entries' makers.
const std::vector<Entry>& library() {
    static const std::vector<Entry> entries = [] {
        std::vector<Entry> e;
        // The lambda captures v by value, since the loop variable is gone when it runs. Names
        // count from 1 and variants from 0: "hoof_1" calls hoof(s, 0).
        for (int v = 0; v < 4; ++v) e.push_back({"hoof_" + std::to_string(v + 1), 0.26f, [v](uint32_t s) { return hoof(s, v); }});
        e.push_back({"forest_day", 6.0f, forestDay});
        e.push_back({"forest_night", 7.0f, forestNight});
        e.push_back({"horse_breath", 1.05f, horseBreath});
        e.push_back({"train_ambience", 4.0f, trainAmbience});
        e.push_back({"shelter_ambience", 6.0f, shelterAmbience});
        e.push_back({"pistol_shot", 0.6f, [](uint32_t s) {
                         return gunshot(s, {3000, 0.010f, 5000, 0.035f, 180, 60, 0.045f, 1800, 0.16f, 0.6f});
                     }});
        e.push_back({"shotgun_shot", 1.0f, [](uint32_t s) {
                         return gunshot(s, {1500, 0.016f, 3200, 0.06f, 120, 40, 0.09f, 1200, 0.32f, 1.0f});
                     }});
        e.push_back({"rifle_shot", 1.1f, [](uint32_t s) {
                         return gunshot(s, {4200, 0.006f, 6500, 0.03f, 150, 50, 0.06f, 2200, 0.4f, 1.1f});
                     }});
        e.push_back({"reload_start", 0.36f, reloadStart});
        e.push_back({"mag_out", 0.34f, magOut});
        e.push_back({"mag_in", 0.32f, magIn});
        e.push_back({"bolt", 0.42f, bolt});
        e.push_back({"dry_fire", 0.12f, dryFire});
        e.push_back({"draw", 0.42f, draw});
        for (int v = 0; v < 3; ++v)
            e.push_back({"groan_" + std::to_string(v + 1), kGroanSeconds[v], [v](uint32_t s) { return groan(s, v); }});
        e.push_back({"zombie_hit", 0.3f, zombieHit});
        e.push_back({"zombie_die", 1.8f, zombieDie});
        e.push_back({"gore", 0.55f, gore});
        e.push_back({"pickup_money", 0.45f, pickupMoney});
        e.push_back({"pickup_magazine", 0.3f, pickupMagazine});
        e.push_back({"pickup_health", 0.62f, pickupHealth});
        e.push_back({"button_click", 0.06f, buttonClick});
        e.push_back({"player_hurt", 0.45f, playerHurt});
        return e;
    }();
    return entries;
}

}  // namespace

// Renders the sound afresh on each call and returns nullopt for a name that is not in the table.
// Mixing the hash into the seed gives "mag_in" and "mag_out" different noise from the same seed.
std::optional<Samples> make(std::string_view name, uint32_t seed) {
    for (const Entry& e : library())
        if (e.name == name) return e.make(seed ^ nameHash(name));
    return std::nullopt;
}

// Answers from the table without rendering anything; an unknown name gives nullopt.
std::optional<float> lengthOf(std::string_view name) {
    for (const Entry& e : library())
        if (e.name == name) return e.seconds;
    return std::nullopt;
}

// Copied once from the table, in its order; the returned reference stays valid for the rest of the
// program.
const std::vector<std::string>& names() {
    static const std::vector<std::string> out = [] {
        std::vector<std::string> v;
        for (const Entry& e : library()) v.push_back(e.name);
        return v;
    }();
    return out;
}

void registerSounds(engine::AudioClips& clips) {
    for (const Entry& e : library()) {
        const Maker& maker = e.make;
        // Derived as in make(), so a registered clip has the samples that make(name, kSeed)
        // returns.
        const uint32_t seed = kSeed ^ nameHash(e.name);
        // Nothing is rendered here; the recipe does it when called. It holds the maker by
        // reference, which is sound because library()'s entries are static, and the seed by value
        // because it is local to the loop.
        clips.addRecipe(e.name, e.seconds, [&maker, seed] { return maker(seed); });
    }
}

}  // namespace content::sounds
