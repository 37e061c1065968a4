#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "engine/audio/audio_internal.h"
#include "engine/audio/synth.h"
#include "engine/core/log.h"

namespace engine {

namespace {

std::vector<float> checked(std::string_view name, std::vector<float> samples) {
    // A stray NaN or an overshoot would click or poison the mixer; clamp once here.
    bool bad = false;
    for (float& v : samples) {
        if (std::isfinite(v) && v >= -1.0f && v <= 1.0f) continue;
        bad = true;
        v = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
    }
    if (bad) log::error("audio: clip '" + std::string(name) + "' has samples outside [-1, 1]; clamped");
    return samples;
}

std::vector<float> fromPcm16(const std::vector<int16_t>& pcm) {
    std::vector<float> out(pcm.size());
    std::transform(pcm.begin(), pcm.end(), out.begin(), [](int16_t v) { return static_cast<float>(v) / 32768.0f; });
    return out;
}

struct Registry {
    std::unordered_map<std::string, std::unique_ptr<AudioClip>> clips;
    std::unordered_set<std::string> reported;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

AudioClip::AudioClip(std::string name, std::vector<float> samples)
    : name_(std::move(name)), samples_(checked(name_, std::move(samples))) {}

AudioClip::AudioClip(std::string name, const std::vector<int16_t>& pcm16)
    : name_(std::move(name)), samples_(fromPcm16(pcm16)) {}

AudioClip::~AudioClip() { audio_detail::forgetClip(*this); }

const AudioClip* AudioClips::find(const std::string& name) {
    Registry& r = registry();
    if (auto it = r.clips.find(name); it != r.clips.end()) return it->second.get();
    if (std::optional<synth::Samples> samples = synth::make(name))
        return r.clips.emplace(name, std::make_unique<AudioClip>(name, std::move(*samples))).first->second.get();
    if (r.reported.insert(name).second) log::error("audio: unknown clip '" + name + "'; it plays silent");
    return nullptr;
}

const AudioClip* AudioClips::add(std::string name, std::vector<float> samples) {
    Registry& r = registry();
    if (auto it = r.clips.find(name); it != r.clips.end()) return it->second.get();
    auto clip = std::make_unique<AudioClip>(name, std::move(samples));
    return r.clips.emplace(std::move(name), std::move(clip)).first->second.get();
}

void AudioClips::preloadLibrary() {
    for (const std::string& name : synth::libraryNames()) find(name);
}

}  // namespace engine
