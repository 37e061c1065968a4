#pragma once
#include <string>
#include <vector>

#include "content/level_data.h"
#include "engine/core/template.h"

namespace content {

// The level template built from a level file: a root with `Level` (and `Cutscene`), "SpawnPoint",
// "StepTargets", "Zombies", "ZombieSpawner", trigger volumes, "Ambience", "FlashLight" and
// "Directional Light" as the file asks for them.
engine::Template makeLevelTemplate(const LevelData& data, int levelNumber);
std::vector<engine::Template> makeLevelTemplates(const std::vector<LevelData>& levels);

}  // namespace content
