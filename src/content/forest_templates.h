#pragma once
#include <vector>

#include "engine/core/template.h"

namespace content {

// The forest generator's pieces: trees, grass clumps, rail pieces and roadside objects, low-poly by code.
struct ForestTemplates {
    std::vector<engine::Template> trees;
    std::vector<engine::Template> grass;
    std::vector<engine::Template> rails;
    std::vector<engine::Template> objects;
};
const ForestTemplates& forestTemplates();

}  // namespace content
