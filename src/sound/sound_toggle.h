#pragma once
#include "engine/core/component.h"

// A button that switches every game sound on or off and remembers it ("Sounds", saved at once).
class SoundToggle : public engine::Component {
public:
    void enabled() override { refresh(); }
    void toggle();
    void refresh();
};
