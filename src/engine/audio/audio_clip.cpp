/*
 * Keeps named mono samples and hands them out by name, making some only on demand. Float samples
 * are checked when the clip is built; a recipe has just its length until samples() runs the maker
 * and stores the result. In the library the first clip under a name stays.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine {

namespace {

std::vector<float> checked(std::string_view name, std::vector<float> samples) {
    // A stray NaN or an overshoot would click or poison the mixer; clamp once here.
    bool bad = false;
    for (float& v : samples) {
        if (std::isfinite(v) && v >= -1.0f && v <= 1.0f) continue;
        bad = true;
        // An overshoot of 1.5 becomes 1, but NaN and the infinities become silence.
        v = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
    }
    if (bad) log::error("audio: clip '" + std::string(name) + "' has samples outside [-1, 1]; clamped");
    return samples;
}

std::vector<float> fromPcm16(const std::vector<int16_t>& pcm) {
    std::vector<float> out(pcm.size());
    // -32768 maps to exactly -1 and 32767 to just under 1, so these samples need no check.
    std::transform(pcm.begin(), pcm.end(), out.begin(), [](int16_t v) { return static_cast<float>(v) / 32768.0f; });
    return out;
}

size_t countOf(float seconds) {
    // Written as a negation so that NaN gives 0 as well.
    if (!(seconds > 0.0f)) return 0;
    return static_cast<size_t>(std::lround(seconds * static_cast<float>(AudioClip::kSampleRate)));
}

}  // namespace

// Members are initialised in the order the class declares them: the count is read before the
// samples are moved away, and checked() needs name_ already set.
AudioClip::AudioClip(std::string name, std::vector<float> samples)
    : name_(std::move(name)), count_(samples.size()), samples_(checked(name_, std::move(samples))) {}

AudioClip::AudioClip(std::string name, const std::vector<int16_t>& pcm16)
    : name_(std::move(name)), count_(pcm16.size()), samples_(fromPcm16(pcm16)) {}

AudioClip::AudioClip(std::string name, size_t count, Maker make)
    : name_(std::move(name)), count_(count), make_(std::move(make)) {}

const std::vector<float>& AudioClip::samples() const {
    if (make_) {
        // Cleared before the maker runs, so a maker that asks this clip for its samples gets an
        // empty list instead of recursing.
        Maker make = std::move(make_);
        make_ = nullptr;
        samples_ = checked(name_, make());
        if (samples_.size() != count_) {
            log::error("audio: clip '" + name_ + "' came out " + std::to_string(samples_.size()) + " samples long, not " +
                       std::to_string(count_) + "; fitted");
            // Voices are timed by count_ before any samples exist, so the result must fit it.
            samples_.resize(count_, 0.0f);
        }
    }
    return samples_;
}

const AudioClip* AudioClips::find(const std::string& name) {
    if (auto it = clips_.find(name); it != clips_.end()) return it->second.get();
    if (reported_.insert(name).second) log::error("audio: unknown clip '" + name + "'; it plays silent");
    return nullptr;
}

const AudioClip* AudioClips::add(std::string name, std::vector<float> samples) {
    if (auto it = clips_.find(name); it != clips_.end()) return it->second.get();
    auto clip = std::make_unique<AudioClip>(name, std::move(samples));
    // The map holds pointers, so growing it never moves a clip.
    return clips_.emplace(std::move(name), std::move(clip)).first->second.get();
}

const AudioClip* AudioClips::addRecipe(std::string name, float seconds, AudioClip::Maker make) {
    if (auto it = clips_.find(name); it != clips_.end()) return it->second.get();
    auto clip = std::make_unique<AudioClip>(name, countOf(seconds), std::move(make));
    return clips_.emplace(std::move(name), std::move(clip)).first->second.get();
}

}  // namespace engine
