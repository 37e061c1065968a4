#pragma once
#include "engine/core/component.h"

namespace engine {

// Stacks the shown children of its object from the top down (each keeps its height, stretched across
// the width) and makes the object as tall as the stack. Hidden children leave no gap.
class VerticalLayout : public Component {
public:
    float spacing = 0.0f;
    float padding = 0.0f;  // above the first child and below the last

    void frameTick(float dt) override;
    // Places the children now; the layout also runs every frame.
    void arrange();
};

}  // namespace engine
