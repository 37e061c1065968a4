#pragma once
#include "engine/core/component.h"
#include "engine/core/game_object.h"

// The first terrain component on the level root or its active descendants; empty until levels carry
// terrain.
engine::Ref<engine::Component> findLevelTerrain(engine::GameObject& levelRoot);
