#pragma once
#include "engine/core/template.h"

class ParticleManager;

namespace effects {

// Fills the factory with the game's effect and drop templates.
void assignTemplates(ParticleManager& manager);

// The drop templates on their own: each carries its pickup component and tag, a rigid body and a box
// collider.
engine::Template magazineDrop();
engine::Template healthDrop();
engine::Template moneyDrop();

}  // namespace effects
