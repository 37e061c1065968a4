#pragma once
#include "engine/core/component.h"

// On the level end window: "NEXT LEVEL" after a completed level, "RETRY" after a failed one.
class LevelEndButtons : public engine::Component {
public:
    void enabled() override;
};
