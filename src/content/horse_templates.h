#pragma once
#include <vector>

#include "engine/core/template.h"

namespace content {

// The horses that can be ridden, indexed by the saved "CurrentHorse".
std::vector<engine::Template> makeHorseTemplates();

}  // namespace content
