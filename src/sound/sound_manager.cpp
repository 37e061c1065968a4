/*
 * Plays the shared effects as one-shots on a single audio source. The play methods go through
 * prepare, which yields a source only while sounds are on and sets its volume just before the clip
 * starts. Other code reaches the manager through ins, which is null before creation and after
 * destruction, so callers test it.
 */
#include "sound/sound_manager.h"

#include "engine/audio/audio_source.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "game_flow/prefs_keys.h"

void SoundManager::created() { ins = this; }

void SoundManager::started() {
    audioSource = getComponent<engine::AudioSource>();
    randomSoundIndex = 1;
}

void SoundManager::destroyed() {
    if (ins == this) ins = nullptr;
}

bool SoundManager::soundsOn() const {
    return app().prefs().getInt(prefs_keys::Sounds, prefs_keys::SoundsDefault) != 0;
}

engine::AudioSource* SoundManager::prepare(float volume) {
    if (!soundsOn()) return nullptr;
    // A call before the first frame finds the source itself.
    if (!audioSource) audioSource = getComponent<engine::AudioSource>();
    engine::AudioSource* source = audioSource.get();
    if (source) source->volume = volume;
    return source;
}

void SoundManager::playSound(const std::string& ac, float volume) {
    if (ac.empty()) return;
    if (engine::AudioSource* source = prepare(volume)) source->playOneShot(ac);
}

void SoundManager::playSplatterSound(float volume) { playRandomSoundFromArray(splatterSounds, volume); }

void SoundManager::playRandomSoundFromArray(const std::vector<std::string>& sounds, float volume) {
    if (!soundsOn()) return;
    if (sounds.empty()) {
        engine::log::error("SoundManager: no clips to choose from");
        return;
    }
    // Both ends of the range are included, hence the minus one: two clips give index 0 or 1.
    const std::string& clip = sounds[app().random().range(0, static_cast<int>(sounds.size()) - 1)];
    if (engine::AudioSource* source = prepare(volume)) source->playOneShot(clip);
}

// The index moves on even when the clip is empty, but not while sounds are off. After 3 a new
// start is drawn from 1 to 4: a 2 plays ac2, then ac3, then draws again, while a 4 stays silent
// once and draws again.
void SoundManager::playRandomSoundAmongThese(const std::string& ac1, const std::string& ac2, const std::string& ac3,
                                             float volume) {
    engine::AudioSource* source = prepare(volume);
    if (!soundsOn()) return;
    const std::string* clip = randomSoundIndex == 1 ? &ac1 : randomSoundIndex == 2 ? &ac2 : randomSoundIndex == 3 ? &ac3 : nullptr;
    if (source && clip && !clip->empty()) source->playOneShot(*clip);
    randomSoundIndex += 1;
    if (randomSoundIndex > 3) randomSoundIndex = app().random().range(1, 4);
}

void SoundManager::playButtonClick() { playSound(clickSound, 1.0f); }
