#pragma once
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class Animator;
class AudioSource;
}  // namespace engine

// The ridden horse. The player places and turns it; the horse itself keeps its gait through its animator
// ("Walk", "Random", "SpeedMultiplier") and breathes every 5 to 10 game seconds while the game runs.
class Horse : public engine::Component {
public:
    std::vector<std::string> breathSounds{"horse_breath"};

    // Working state.
    engine::Ref<engine::Animator> animator;
    double nextBreathSoundTime = 0.0;
    engine::Ref<engine::AudioSource> audioSource;

    void created() override;
    void physicsTick(float h) override;

    void startWalking();
    // Stops into an idle variant drawn afresh each time.
    void stopWalking();
    // The walk animation's speed follows the ride's time-scale compensation.
    void setSpeedMultiplier(float multiplier);
    // What the animator has been given; 1 without an animator.
    float speedMultiplier() const;

private:
    void scheduleBreath();
};
