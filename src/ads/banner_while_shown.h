#pragma once
#include "engine/core/component.h"

// On a window: the advert controller's banner is up while the window is shown. It asks on the window's
// first frame on screen, so a window shown while its scene is built and hidden at start-up asks for nothing.
class BannerWhileShown : public engine::Component {
public:
    void frameTick(float dt) override;
    void disabled() override;

private:
    bool asked_ = false;
};
