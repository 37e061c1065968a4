#include "sound/sound_manager.h"

#include "engine/audio/audio_source.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/prefs/prefs.h"
#include "game_flow/prefs_keys.h"

void SoundManager::created() { ins = this; }

void SoundManager::started() { audioSource = getComponent<engine::AudioSource>(); }

void SoundManager::destroyed() {
    if (ins == this) ins = nullptr;
}

void SoundManager::playSound(const std::string& ac, float volume) {
    if (ac.empty()) return;
    if (app().prefs().getInt(prefs_keys::Sounds, prefs_keys::SoundsDefault) == 0) return;
    // A call before the first frame finds the source itself.
    if (!audioSource) audioSource = getComponent<engine::AudioSource>();
    engine::AudioSource* source = audioSource.get();
    if (!source) return;
    source->volume = volume;
    source->playOneShot(ac);
}
