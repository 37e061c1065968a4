#include "game_flow/level.h"

#include "engine/core/game_object.h"
#include "engine/physics/terrain.h"

engine::Terrain* Level::getTerrain() const { return terrain.get(); }

void Level::started() { currentStep = 0; }

int Level::getCurrentStepKills() const {
    if (stepKills.empty()) return -1;
    if (currentStep < 0 || currentStep >= static_cast<int>(stepKills.size())) return -1;
    return stepKills[currentStep];
}

engine::GameObject* Level::getCurrentStepTarget() const {
    if (stepTargets.empty()) return nullptr;
    // The cursor is bounded by stepKills; a shorter target list must not be read past its end.
    if (currentStep < 0 || currentStep >= static_cast<int>(stepTargets.size())) return nullptr;
    return stepTargets[currentStep].get();
}

void Level::nextStep() {
    currentStep += 1;
    int last = static_cast<int>(stepKills.size()) - 1;
    if (currentStep > last) currentStep = last;
}
