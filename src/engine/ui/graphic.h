#pragma once
#include "engine/core/component.h"

namespace engine {

// Something the UI draws (an Image or a Text). Enabled graphics are the draw list's UI members, drawn in
// hierarchy order.
class Graphic : public Component {
public:
    void enabled() override;
    void disabled() override;
};

}  // namespace engine
