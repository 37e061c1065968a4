#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class AudioSource;
}

// The game's shared sound effects on one sound source, behind the player's "Sounds" switch.
class SoundManager : public engine::Component {
public:
    static inline SoundManager* ins = nullptr;

    std::string pickupMagazineSound = "pickup_magazine";
    std::string genericPickupSound = "pickup_health";
    std::string pickupMoneySound = "pickup_money";
    std::string dieSound = "player_hurt";
    // The sound source on this object.
    engine::Ref<engine::AudioSource> audioSource;

    void created() override;
    void started() override;
    void destroyed() override;

    // Plays `ac` once over whatever the source plays, at `volume` (which also applies to what still plays).
    // Nothing for an empty clip, or while "Sounds" is 0 (read at every call).
    void playSound(const std::string& ac, float volume);
};
