#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

// Mono PCM at 44100 Hz, kept as floats in [-1, 1]. A clip can be given as a recipe of known length, made
// the first time its samples are needed (the sound device uploads it on its first play), so a clip costs
// nothing until it sounds; a silent device never makes it at all.
class AudioClip {
public:
    static constexpr int kSampleRate = 44100;
    using Maker = std::function<std::vector<float>()>;

    AudioClip(std::string name, std::vector<float> samples);
    AudioClip(std::string name, const std::vector<int16_t>& pcm16);
    // `count` samples, made by `make` on first use (cut or padded with silence to `count`).
    AudioClip(std::string name, size_t count, Maker make);
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return name_; }
    // Makes the clip if it is not made yet.
    const std::vector<float>& samples() const;
    size_t sampleCount() const { return count_; }
    float length() const { return static_cast<float>(count_) / kSampleRate; }
    bool made() const { return !make_; }

private:
    std::string name_;
    size_t count_;
    mutable Maker make_;
    mutable std::vector<float> samples_;
};

// The app's clips by content id: the ones added as samples and the recipes added by the game's content.
// Clips live as long as the library, so pointers to them stay valid. Main thread only.
class AudioClips {
public:
    // The clip, or nullptr (logging one error line the first time a name is asked for) when unknown.
    const AudioClip* find(const std::string& name);
    // Adds a clip made elsewhere; replaces nothing (returns the existing clip when the name is taken).
    const AudioClip* add(std::string name, std::vector<float> samples);
    // A clip of `seconds` made by `make` when first needed; replaces nothing.
    const AudioClip* addRecipe(std::string name, float seconds, AudioClip::Maker make);
    bool has(const std::string& name) const { return clips_.count(name) > 0; }

private:
    std::unordered_map<std::string, std::unique_ptr<AudioClip>> clips_;
    std::unordered_set<std::string> reported_;
};

}  // namespace engine
