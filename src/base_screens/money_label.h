#pragma once
#include "engine/core/component.h"

// The saved money balance ("n0") on the main panel, read each time the panel shows.
class MoneyLabel : public engine::Component {
public:
    void enabled() override;
};
