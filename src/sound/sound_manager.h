#pragma once
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class AudioSource;
}

// The game's shared sound effects on one sound source, behind the player's "Sounds" switch (read at every
// call, so a change takes effect at the next sound).
class SoundManager : public engine::Component {
public:
    std::string clickSound = "button_click";
    std::string coinSound = "pickup_money";
    std::string pickupMagazineSound = "pickup_magazine";
    std::string pickupMoneySound = "pickup_money";
    std::string genericPickupSound = "pickup_health";
    std::string dieSound = "player_hurt";
    std::vector<std::string> splatterSounds{"gore", "zombie_hit"};
    int randomSoundIndex = 1;
    // The sound source on this object.
    engine::Ref<engine::AudioSource> audioSource;
    static inline SoundManager* ins = nullptr;

    void created() override;
    void started() override;
    void destroyed() override;

    // Plays `ac` once over whatever the source plays, at `volume` (which also applies to what still plays).
    // Nothing for an empty clip, or while "Sounds" is 0.
    void playSound(const std::string& ac, float volume);
    void playSplatterSound(float volume);
    void playRandomSoundFromArray(const std::vector<std::string>& sounds, float volume);
    // ac1, ac2, ac3 in turn after the first enable, then from a random index; index 4 is a silent turn.
    void playRandomSoundAmongThese(const std::string& ac1, const std::string& ac2, const std::string& ac3,
                                   float volume);
    void playButtonClick();

private:
    bool soundsOn() const;
    // The source with the volume set, or null when sounds are off or there is no source.
    engine::AudioSource* prepare(float volume);
};
