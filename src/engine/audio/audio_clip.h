#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Mono PCM at 44100 Hz, kept as floats in [-1, 1]. The sound device uploads it to a buffer of its own the
// first time it is played, so a clip costs nothing there until then.
class AudioClip {
public:
    static constexpr int kSampleRate = 44100;

    AudioClip(std::string name, std::vector<float> samples);
    AudioClip(std::string name, const std::vector<int16_t>& pcm16);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return name_; }
    const std::vector<float>& samples() const { return samples_; }
    float length() const { return static_cast<float>(samples_.size()) / kSampleRate; }

private:
    std::string name_;
    std::vector<float> samples_;
};

// Clips by content id. Names of the game's sound library are synthesized on first use; the clips live
// until the process ends, so pointers to them stay valid. Main thread only.
class AudioClips {
public:
    // The clip, or nullptr (logging one error line the first time a name is asked for) when unknown.
    static const AudioClip* find(const std::string& name);
    // Adds a clip made elsewhere; replaces nothing (returns the existing clip when the name is taken).
    static const AudioClip* add(std::string name, std::vector<float> samples);
    // Synthesizes every library clip now, e.g. behind a loading screen.
    static void preloadLibrary();
};

}  // namespace engine
