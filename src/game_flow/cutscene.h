#pragma once
#include <string>

#include "engine/core/component.h"

// The picture shown full-screen before a level starts running.
class Cutscene : public engine::Component {
public:
    std::string image;
};
