#pragma once
#include "engine/core/component.h"

namespace engine {

// A view into the scene. The renderer draws from the first enabled camera, in hierarchy order, whose
// object is tagged "MainCamera".
class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.1f;
    float farClip = 400.0f;

    void enabled() override;
    void disabled() override;
};

}  // namespace engine
