#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

// The sun: parallel light along its object's forward axis. The renderer lights the scene with the first
// enabled one in hierarchy order.
class DirectionalLight : public Component {
public:
    Vec3 color{0.62f, 0.58f, 0.5f};  // warm

    void enabled() override;
    void disabled() override;
};

// A cone of light from its object along its forward axis (the flashlight): full strength inside
// `innerAngle`, fading out to `outerAngle` (degrees from the axis), and gone at `range` metres.
class SpotLight : public Component {
public:
    Vec3 color{2.3f, 2.25f, 2.1f};  // bright and a little cold, reaching well down the road
    float innerAngle = 15.0f;
    float outerAngle = 30.0f;
    float range = 45.0f;

    void enabled() override;
    void disabled() override;
};

}  // namespace engine
