/*
 * Exercises audio playback and the synthesizer through their public calls, comparing positions,
 * gains, voice counts and log lines with values worked out by hand. The source tests build a scene
 * in a TestApp, start sounds on the null device and step frames; a frame is worth 1/60 s of game
 * time at scale 1, so 30 frames move a sound by 0.5 s. Changes to fields such as volume are read
 * back after a frame has run, while calls such as play and stop are checked at once. The OpenAL
 * path runs in a child process and reports through its exit code. The clip and synth tests need no
 * scene and work on sample vectors directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/synth.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "support/test_app.h"

using namespace engine;
using testing_support::TestApp;

namespace {

// NaN makes every ordered comparison false, so a check such as v < 0 lets it through; that is why
// it is tested apart from negative and infinite values.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr char kSilentLine[] = "audio: no sound device; running silent";

// A quiet sine of the given length, registered under a name of its own.
std::string toneClip(AudioClips& clips, float seconds) {
    // The name is the length in whole milliseconds, so 0.25 s gives test_tone_250ms, and equal
    // lengths give the same name with the same samples. Rounding keeps a float product that lands
    // just under a whole number from losing a millisecond.
    const std::string name = "test_tone_" + std::to_string(static_cast<int>(std::lround(seconds * 1000))) + "ms";
    std::vector<float> samples(synth::sampleCount(seconds));
    // The peak of 0.5 keeps the samples well inside -1 to 1, so the range correction tested in
    // SamplesLandInRange has nothing to change or log here.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5f * std::sin(0.06f * static_cast<float>(i));
    clips.add(name, std::move(samples));
    return name;
}

class AudioSourceTest : public ::testing::Test {
protected:
    // Needs no sound hardware. The gains expected in these tests are source volume times one-shot
    // scale, which holds only while the master volume is 1.
    void SetUp() override {
        device().useNull();
        device().setMasterVolume(1.0f);
    }

    AudioDevice& device() { return t.app->audio(); }
    // The leading :: reaches the free function; without it the name would find this one-argument
    // member, which hides the other, and the call would not compile.
    std::string toneClip(float seconds) { return ::toneClip(t.app->clips(), seconds); }

    // Each call adds another object to the same scene, so earlier sources remain beside the new
    // one. The reference is valid only until the component or its object is destroyed.
    AudioSource& source(const std::string& clip, bool loop = false) {
        GameObject& obj = t.scene().createObject("Speaker");
        auto& s = obj.addComponent<AudioSource>();
        s.clip = clip;
        s.loop = loop;
        return s;
    }

    TestApp t;
};

int countOneShots(const AudioSource& s) {
    // One stored result supplies both begin and end, so the two iterators are sure to belong to
    // the same container.
    const auto v = s.activeVoices();
    return static_cast<int>(std::count_if(v.begin(), v.end(), [](const auto& x) { return x.oneShot; }));
}

TEST_F(AudioSourceTest, PositionAdvancesByGameTimeTimesPitchAndEndsOrWraps) {
    struct Case {
        const char* name;
        float pitch;
        bool loop;
        float timeScale;
        int frames;
        float expectTime;
        bool expectPlaying;
    };
    // Expected position is frames / 60 * timeScale * pitch, wrapped at the 1 s clip length when
    // looping. Half pitch over 150 frames gives 2.5 * 0.5 = 1.25, which wraps to 0.25. Double
    // pitch over 36 frames gives 1.2, past the end, so the source stops and its time returns to 0.
    const Case cases[] = {
        {"half way", 1.0f, false, 1.0f, 30, 0.5f, true},
        {"double pitch runs past the end", 2.0f, false, 1.0f, 36, 0.0f, false},
        {"half pitch loop wraps", 0.5f, true, 1.0f, 150, 0.25f, true},
        {"fast loop wraps", 1.5f, true, 1.0f, 60, 0.5f, true},
        {"slow game clock", 1.0f, false, 0.5f, 60, 0.5f, true},
        {"stopped game clock holds", 1.0f, true, 0.0f, 60, 0.0f, true},
    };
    const std::string clip = toneClip(1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.app->time().timeScale = c.timeScale;
        AudioSource& s = source(clip, c.loop);
        s.pitch = c.pitch;
        s.play();
        // Read before any frame has run, so play itself must fill in the length.
        EXPECT_NEAR(s.clipLength, 1.0f, 1e-4f);
        t.frames(c.frames);
        EXPECT_EQ(s.isPlaying(), c.expectPlaying);
        EXPECT_NEAR(s.time(), c.expectTime, 1e-3f);
        const auto voices = s.activeVoices();
        // An ASSERT, because voices[0] below would be out of bounds if the list were empty.
        ASSERT_EQ(voices.size(), c.expectPlaying ? 1u : 0u);
        if (c.expectPlaying) {
            EXPECT_FLOAT_EQ(voices[0].time, s.time());
        }
        s.stop();
    }
}

TEST_F(AudioSourceTest, PauseHoldsStopRewindsAndPlayStartsFromThePosition) {
    AudioSource& s = source(toneClip(2.0f));
    s.play();
    t.frames(30);
    s.pause();
    EXPECT_FALSE(s.isPlaying());
    // These 30 frames must add nothing: the position stays at 0.5 and the next 15 frames bring it
    // to 0.75.
    t.frames(30);
    EXPECT_NEAR(s.time(), 0.5f, 1e-3f);
    s.play();
    t.frames(15);
    s.play();  // already playing: carries on
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.75f, 1e-3f);

    s.stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.time(), 0.0f);
    EXPECT_TRUE(s.activeVoices().empty());

    // A position set while stopped must survive until play: 1.2 + 30 / 60 = 1.7.
    s.setTime(1.2f);
    s.play();
    t.frames(30);
    EXPECT_NEAR(s.time(), 1.7f, 1e-3f);

    s.clip = toneClip(1.0f);  // a new clip starts from its beginning
    // The source is still playing at 1.7 s, beyond the end of the new 1 s clip, so here play must
    // restart instead of carrying on as it does for an unchanged clip.
    s.play();
    EXPECT_EQ(s.time(), 0.0f);
    EXPECT_NEAR(s.clipLength, 1.0f, 1e-4f);
}

TEST_F(AudioSourceTest, OneShotsPlayOverTheMainSoundAndAreCounted) {
    const std::string shot = toneClip(0.25f);
    AudioSource& s = source(toneClip(2.0f), true);
    s.play();
    t.frames(6);
    s.playOneShot(shot);
    s.playOneShot(shot, 0.5f);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(s.oneShotsPlayed(), 2);
    EXPECT_EQ(countOneShots(s), 2);
    // 12 frames are 0.2 s, less than the 0.25 s one-shots, so both still sound; 12 more make 0.4 s
    // and both are gone. The main sound has run 6 + 12 = 18 frames, or 0.3 s.
    t.frames(12);
    EXPECT_NEAR(s.time(), 0.3f, 1e-3f);  // the main sound went on undisturbed
    EXPECT_EQ(countOneShots(s), 2);
    t.frames(12);
    EXPECT_EQ(countOneShots(s), 0);  // played out
    EXPECT_TRUE(s.isPlaying());

    // Asks for three more than the limit. Live voices stop at kMaxOneShots, yet oneShotsPlayed
    // counts the requests, including those over the limit and the two from before.
    for (int i = 0; i < AudioSource::kMaxOneShots + 3; ++i) s.playOneShot(shot);
    EXPECT_EQ(countOneShots(s), AudioSource::kMaxOneShots);
    EXPECT_EQ(s.oneShotsPlayed(), 2 + AudioSource::kMaxOneShots + 3);

    // one-shots alone do not make the source "playing", and the default one-shot is the source's clip
    AudioSource& quiet = source(shot);
    quiet.playOneShot("");
    EXPECT_FALSE(quiet.isPlaying());
    ASSERT_EQ(quiet.activeVoices().size(), 1u);
    EXPECT_EQ(quiet.activeVoices()[0].clip, shot);
}

TEST_F(AudioSourceTest, VolumeAndMasterVolumeReachSoundsStillPlaying) {
    AudioSource& s = source(toneClip(2.0f), true);
    s.volume = 0.8f;
    s.play();
    s.playOneShot(toneClip(1.0f), 0.5f);
    // Steps one frame before reading, since volume changes reach running voices during the update.
    // The main sound comes first in the list and the one-shot second.
    auto gains = [&] {
        t.frames(1);
        std::vector<float> g;
        for (const auto& v : s.activeVoices()) g.push_back(v.gain);
        return g;
    };
    // Exact comparison works because the factors are 0.5, and multiplying by a power of two
    // changes only a float's exponent: 0.8 * 0.5 is exactly 0.4f.
    EXPECT_EQ(gains(), (std::vector<float>{0.8f, 0.4f}));
    s.volume = 0.5f;
    EXPECT_EQ(gains(), (std::vector<float>{0.5f, 0.25f}));
    device().setMasterVolume(0.5f);
    EXPECT_EQ(gains(), (std::vector<float>{0.25f, 0.125f}));
}

// A bad value must leave the sound as it was: the last good volume, pitch, position or master
// volume stays in force. A volume of -1 therefore keeps 0.6 and is not clamped to 0, and a NaN
// one-shot scale must not give a voice any gain but 0.6.
TEST_F(AudioSourceTest, BadNumbersLogOneLineAndFallBack) {
    struct Case {
        const char* name;
        std::function<void(AudioDevice&, AudioSource&, const std::string&)> spoil;
    };
    const Case cases[] = {
        {"volume NaN", [](AudioDevice&, AudioSource& s, const std::string&) { s.volume = kNaN; }},
        {"volume below zero", [](AudioDevice&, AudioSource& s, const std::string&) { s.volume = -1.0f; }},
        {"pitch infinite", [](AudioDevice&, AudioSource& s, const std::string&) { s.pitch = kInf; }},
        {"pitch NaN", [](AudioDevice&, AudioSource& s, const std::string&) { s.pitch = kNaN; }},
        {"setTime NaN", [](AudioDevice&, AudioSource& s, const std::string&) { s.setTime(kNaN); }},
        {"one-shot scale NaN", [](AudioDevice&, AudioSource& s, const std::string& clip) { s.playOneShot(clip, kNaN); }},
        {"master volume NaN", [](AudioDevice& d, AudioSource&, const std::string&) { d.setMasterVolume(kNaN); }},
    };
    const std::string clip = toneClip(2.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSource& s = source(clip);
        s.volume = 0.6f;
        s.play();
        t.frames(6);
        // Capture starts after the healthy play, so the single expected line can come only from
        // the bad value. The 30 frames that follow show that a bad field left in place is not
        // reported again on each update.
        LogCapture log;
        c.spoil(device(), s, clip);
        t.frames(30);
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, LogLevel::Error);
        // 6 + 30 = 36 frames at pitch 1 make 0.6 s.
        EXPECT_NEAR(s.time(), 0.6f, 1e-3f);  // advanced at the last good pitch
        for (const auto& v : s.activeVoices()) EXPECT_FLOAT_EQ(v.gain, 0.6f);
        s.stop();
    }
}

TEST_F(AudioSourceTest, DisablingOrDestroyingStopsItsSounds) {
    struct Case {
        const char* name;
        std::function<void(Scene&, GameObject&, AudioSource&)> act;
        bool survives;
    };
    const Case cases[] = {
        {"component disabled", [](Scene&, GameObject&, AudioSource& s) { s.setEnabled(false); }, true},
        {"object deactivated", [](Scene&, GameObject& o, AudioSource&) { o.setActive(false); }, true},
        {"component destroyed", [](Scene& sc, GameObject&, AudioSource& s) { sc.destroy(s); }, false},
        {"object destroyed", [](Scene& sc, GameObject& o, AudioSource&) { sc.destroy(o); }, false},
    };
    const std::string clip = toneClip(2.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts are compared with this starting value, so the check does not depend on the device
        // being idle when a case begins.
        const int before = device().voicesPlaying();
        AudioSource& s = source(clip, true);
        s.play();
        s.playOneShot(clip);
        // One looping main sound plus one one-shot; both have to go when the source does.
        EXPECT_EQ(device().voicesPlaying(), before + 2);
        c.act(t.scene(), s.gameObject(), s);
        t.frames(1);
        EXPECT_EQ(device().voicesPlaying(), before);
        // After the two destroy cases s refers to a component that no longer exists, so it may be
        // read only when the case leaves it alive.
        if (c.survives) {
            EXPECT_FALSE(s.isPlaying());
            EXPECT_EQ(s.time(), 0.0f);
        }
    }
}

TEST_F(AudioSourceTest, PlayOnAwakePlaysOnEachEnableAndADisabledSourceStaysQuiet) {
    AudioSource& s = source(toneClip(1.0f));
    s.playOnAwake = true;
    s.setEnabled(false);
    LogCapture log;
    s.play();
    s.playOneShot(s.clip);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(s.activeVoices().empty());
    // The refused play and the refused one-shot together leave one line, not two.
    EXPECT_EQ(log.lines().size(), 1u);
    s.setEnabled(true);
    EXPECT_TRUE(s.isPlaying());
    // Disabling stops the sound, so it can be playing again after the next line only because
    // enabling started it.
    s.setEnabled(false);
    s.setEnabled(true);
    EXPECT_TRUE(s.isPlaying());
}

TEST_F(AudioSourceTest, UnknownClipLogsOnceAndPlaysSilently) {
    static int run = 0;  // a fresh name each run, as the registry remembers what it reported
    const std::string name = "no_such_clip_" + std::to_string(run++);
    LogCapture log;
    AudioSource& s = source(name);
    // A wrong length is planted so that the 0 expected below proves play resets it for an unknown
    // clip.
    s.clipLength = 3.0f;
    s.play();
    s.playOneShot(name);
    t.frames(2);
    s.play();
    t.frames(2);
    EXPECT_EQ(log.count("audio: unknown clip '" + name + "'; it plays silent"), 1);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(t.app->clips().find(name), nullptr);
    EXPECT_EQ(s.clipLength, 0.0f);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(s.activeVoices().empty());
    // The one-shot is counted although it produced no voice.
    EXPECT_EQ(s.oneShotsPlayed(), 1);
}

TEST(AudioDeviceTest, SilentModeLogsItsLineOnce) {
    struct Case {
        const char* name;
        std::function<void(AudioDevice&)> silence;
    };
    // Two ways into silent mode: an explicit call on the device, and an environment variable set
    // before open. In the first case open still runs afterwards and must not log the line a second
    // time.
    const Case cases[] = {
        {"useNull", [](AudioDevice& d) { d.useNull(); }},
        {"UT_AUDIO=null", [](AudioDevice&) { ::setenv("UT_AUDIO", "null", 1); }},
    };
    for (const Case& c : cases) {
        // The variable belongs to the whole process and each pass ends by setting it to null, so
        // it is cleared first; otherwise the useNull case could be silent because of the variable.
        SCOPED_TRACE(c.name);
        ::unsetenv("UT_AUDIO");
        // Created before the app so that lines logged while the app is being built are captured
        // too.
        LogCapture log;
        TestApp t;
        AudioDevice& device = t.app->audio();
        c.silence(device);
        device.open();
        EXPECT_TRUE(device.isNull());
        auto& s = t.scene().createObject("Speaker").addComponent<AudioSource>();
        s.clip = toneClip(t.app->clips(), 0.06f);
        s.play();
        s.playOneShot(toneClip(t.app->clips(), 0.26f));
        t.frames(3);
        t.scene().destroy(s.gameObject());
        t.frames(1);
        EXPECT_EQ(device.sourcesInUse(), 0);
        EXPECT_EQ(log.count(kSilentLine), 1);
        ::setenv("UT_AUDIO", "null", 1);
    }
}

// The device path, on OpenAL's own output-less backend: in a child process, as OpenAL reads its driver
// list once per process.
TEST(AudioDeviceTest, OpenAlSourcesCarryTheGainsAndGoBackToThePool) {
    // The threadsafe style starts the test binary afresh for the child instead of continuing from
    // a bare fork, so the child loads OpenAL with a driver list not yet read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto body = [] {
        int failures = 0;
        // Expectations that fail in the child do not reach the parent, so failures are printed and
        // counted here and turned into the exit code.
        auto check = [&](bool ok, const char* what) {
            if (ok) return;
            std::fprintf(stderr, "failed: %s\n", what);
            ++failures;
        };
        ::setenv("ALSOFT_DRIVERS", "null", 1);
        ::unsetenv("UT_AUDIO");
        {
            // The enclosing block destroys the app before std::exit, which does not run
            // destructors of local objects.
            TestApp t;
            AudioDevice& device = t.app->audio();
            device.open();
            check(!device.isNull(), "an OpenAL device opens");
            auto& s = t.scene().createObject("Speaker").addComponent<AudioSource>();
            s.clip = toneClip(t.app->clips(), 6.0f);
            s.loop = true;
            s.volume = 0.5f;
            s.play();
            s.playOneShot(toneClip(t.app->clips(), 0.6f), 0.5f);
            t.frames(1);
            auto gains = [&](float main, float shot) {
                const auto v = s.activeVoices();
                // The size test comes first so that && stops before indexing a list with fewer
                // than two voices.
                return v.size() == 2 && v[0].audible && v[1].audible && std::fabs(v[0].gain - main) < 1e-5f &&
                       std::fabs(v[1].gain - shot) < 1e-5f;
            };
            check(device.sourcesInUse() == 2, "two sources in use");
            check(gains(0.5f, 0.25f), "gains as set");
            s.volume = 0.2f;
            t.frames(1);
            check(gains(0.2f, 0.1f), "volume reaches both");
            device.setMasterVolume(0.5f);
            t.frames(1);
            check(gains(0.1f, 0.05f), "master volume reaches both");
            s.pause();
            t.frames(10);
            // Three single frames ran before the pause, so the position is 3 / 60 = 0.05 s however
            // many frames follow.
            check(std::fabs(s.time() - 3.0f / 60.0f) < 1e-3f, "pause holds the position");
            s.setEnabled(false);
            // No frame is run in between: disabling must return the sources at once, the paused
            // main sound's as well as the one-shot's.
            check(device.sourcesInUse() == 0, "disabling gives the sources back");
        }
        std::exit(failures == 0 ? 0 : 1);
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
}

TEST(AudioClipTest, SamplesLandInRange) {
    // Integers are divided by 32768, so 16384 becomes 0.5 and -32768 exactly -1, while 32767 stays
    // just below 1.
    AudioClip pcm("pcm", std::vector<int16_t>{0, 16384, -32768, 32767});
    EXPECT_EQ(pcm.samples(), (std::vector<float>{0.0f, 0.5f, -1.0f, 32767.0f / 32768.0f}));
    EXPECT_FLOAT_EQ(pcm.length(), 4.0f / 44100.0f);

    LogCapture log;
    // Finite values are clamped, so 3.0 becomes 1.0, but infinities and NaN become 0, even
    // negative infinity. Three bad samples still log a single line.
    AudioClip wild("wild", std::vector<float>{0.25f, 3.0f, -kInf, kNaN});
    EXPECT_EQ(wild.samples(), (std::vector<float>{0.25f, 1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(log.lines().size(), 1u);
}

// --- Synthesizer ---

float rms(const std::vector<float>& s, size_t from = 0) {
    // The sum is kept in double so that small squares are not lost when added to a large total.
    double sum = 0;
    for (size_t i = from; i < s.size(); ++i) sum += double(s[i]) * s[i];
    // The test also covers from lying past the end, where the unsigned subtraction would wrap to a
    // huge count.
    return s.size() > from ? static_cast<float>(std::sqrt(sum / double(s.size() - from))) : 0.0f;
}

TEST(SynthTest, NoiseRepeatsForASeedAndStaysInRange) {
    // a and b share a seed and must stay in step. Pink noise is drawn from a separate generator,
    // p, because taking it from a would advance a alone and break the comparison.
    synth::Noise a(7), b(7), c(8), p(7);
    int differ = 0;
    std::vector<float> pink;
    for (int i = 0; i < 20000; ++i) {
        const float x = a.white();
        ASSERT_EQ(x, b.white());
        differ += x != c.white();
        ASSERT_LE(std::fabs(x), 1.0f);
        pink.push_back(p.pink());
        ASSERT_LE(std::fabs(pink.back()), 1.0f);
    }
    EXPECT_GT(differ, 19000);
    EXPECT_GT(rms(pink), 0.05f);
}

TEST(SynthTest, OscillatorsHoldTheirFrequencyAndRange) {
    for (synth::Wave w : {synth::Wave::Sine, synth::Wave::Square, synth::Wave::Saw, synth::Wave::Triangle}) {
        SCOPED_TRACE(static_cast<int>(w));
        synth::Oscillator osc(w);
        // The first sample is taken here to seed prev and the range, so the loop starts at 1 and
        // the total is exactly one second.
        float prev = osc.next(441.0f), lo = prev, hi = prev;
        int upward = 0;
        for (int i = 1; i < synth::kSampleRate; ++i) {
            const float x = osc.next(441.0f);
            // Each rise through zero marks one cycle, giving about 441 in a second; the tolerance
            // of 1 allows for a crossing that falls at either end of the run.
            upward += prev < 0.0f && x >= 0.0f;
            lo = std::min(lo, x), hi = std::max(hi, x);
            prev = x;
        }
        EXPECT_NEAR(upward, 441, 1);
        EXPECT_GE(lo, -1.0f);
        EXPECT_LE(hi, 1.0f);
        EXPECT_GT(hi - lo, 1.95f);
    }
}

TEST(SynthTest, FiltersPassTheirBandAndCutTheRest) {
    struct Case {
        const char* name;
        std::function<float(float)> filter;  // steady-state gain for a sine of this frequency
        float passHz, stopHz, maxStopGain;
    };
    // Turns a filter factory into a gain measurement. A new filter is made on each call, so the
    // pass measurement leaves no state behind for the stop one.
    auto gainOf = [](auto make) {
        return [make](float hz) {
            auto f = make();
            synth::Oscillator osc(synth::Wave::Sine);
            std::vector<float> in, out;
            for (int i = 0; i < synth::kSampleRate / 2; ++i) {
                in.push_back(osc.next(hz));
                out.push_back(f.process(in.back()));
            }
            // Only the second half of the run is measured, after the filter's start-up response
            // has died down. Dividing by the input's level over the same window cancels the level
            // of the sine itself.
            return rms(out, in.size() / 2) / rms(in, in.size() / 2);
        };
    };
    // Stop frequencies lie a factor of ten from the 1000 Hz corner. There a first-order filter
    // passes about 0.1 and a second-order one about 0.01, hence limits of 0.15 and 0.02. The
    // band-pass takes two rows, one for each side.
    const Case cases[] = {
        {"one-pole low-pass", gainOf([] { return synth::OnePole::lowPass(1000.0f); }), 100.0f, 10000.0f, 0.15f},
        {"one-pole high-pass", gainOf([] { return synth::OnePole::highPass(1000.0f); }), 10000.0f, 100.0f, 0.15f},
        {"biquad low-pass", gainOf([] { return synth::Biquad::lowPass(1000.0f); }), 100.0f, 10000.0f, 0.02f},
        {"biquad high-pass", gainOf([] { return synth::Biquad::highPass(1000.0f); }), 10000.0f, 100.0f, 0.02f},
        {"band-pass, below", gainOf([] { return synth::Biquad::bandPass(1000.0f, 2.0f); }), 1000.0f, 100.0f, 0.08f},
        {"band-pass, above", gainOf([] { return synth::Biquad::bandPass(1000.0f, 2.0f); }), 1000.0f, 10000.0f, 0.08f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_GT(c.filter(c.passHz), 0.9f);
        EXPECT_LT(c.filter(c.stopHz), c.maxStopGain);
    }
}

TEST(SynthTest, EnvelopeRisesDecaysHoldsAndReleases) {
    const synth::Adsr env{0.1f, 0.2f, 0.5f, 0.4f};
    struct Case {
        float t, held, level;
    };
    // At 0.2 the decay is half done, midway from 1 to 0.5, so 0.75. At 1.2 the release is 0.2 s
    // into its 0.4 s, so 0.5 has halved to 0.25. Released at 0.05, the rise has reached 0.5 and
    // the fall starts there, never touching the peak of 1.
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f}, {0.05f, 1.0f, 0.5f},  {0.1f, 1.0f, 1.0f},    {0.2f, 1.0f, 0.75f},
        {0.3f, 1.0f, 0.5f}, {0.9f, 1.0f, 0.5f},   {1.2f, 1.0f, 0.25f},   {1.45f, 1.0f, 0.0f},
        {0.05f, 0.05f, 0.5f}, {0.25f, 0.05f, 0.25f},  // let go half way up
    };
    for (const Case& c : cases) EXPECT_NEAR(env.at(c.t, c.held), c.level, 1e-4f) << "t " << c.t << " held " << c.held;
    // Held time plus release: 1.0 + 0.4.
    EXPECT_FLOAT_EQ(env.length(1.0f), 1.4f);
}

TEST(SynthTest, MakeLoopJoinsTheEndToTheStart) {
    // A slow random walk: a plain cut through it would jump, the loop must not.
    synth::Noise n(3);
    std::vector<float> s;
    float x = 0.0f;
    // Makes 1.1 s of material: one second to keep and a tenth for makeLoop to use up in the blend.
    for (int i = 0; i < synth::kSampleRate + synth::kSampleRate / 10; ++i) s.push_back(x = 0.999f * x + 0.02f * n.white());
    // makeLoop edits s in place, so the original is copied for the comparisons below.
    const std::vector<float> material = s;
    synth::makeLoop(s, 0.1f);
    ASSERT_EQ(s.size(), size_t(synth::kSampleRate));
    // Guards the test itself: if the uncut ends happened to lie close together, the next check
    // would pass without any blending.
    ASSERT_GT(std::fabs(material[s.size() - 1] - material[0]), 0.1f);
    // A step adds at most 0.02 of noise plus a pull of 0.001 times the current value, so 0.025
    // covers one step for values up to 5.
    EXPECT_LT(std::fabs(s.back() - s.front()), 0.025f);  // one step of the walk
    // Beyond the first tenth of a second the samples must be untouched, so the blend is confined
    // to the head of the loop.
    EXPECT_TRUE(std::equal(s.begin() + synth::kSampleRate / 10, s.end(), material.begin() + synth::kSampleRate / 10));
}

}  // namespace
