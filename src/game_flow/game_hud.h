#pragma once
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

// What a rider reads at a glance while playing: the level, the zombies left in this stretch, a reticle
// that lights while the gun holds a target and a short mark for every bullet that strikes one.
class GameHud : public engine::Component {
public:
    engine::Ref<engine::Text> levelText;
    engine::Ref<engine::Text> killsLeftText;
    engine::Ref<engine::GameObject> reticle;  // shown while a target is held
    engine::Ref<engine::GameObject> hitMarker;
    float hitMarkerSeconds = 0.15f;

    void started() override;
    void frameTick(float dt) override;

    // Kills still needed to finish the stretch being fought (the whole level after its last step).
    static int killsLeftInStretch();

private:
    int shownLevel_ = -1;
    int shownKillsLeft_ = -1;
    int hitsSeen_ = 0;
    double hitMarkerUntil_ = -1.0;
};
