#pragma once
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {
class GameObject;
}

// Jolts the main camera up and back for a moment when a gun fires, then puts it back at rest.
class CameraShake : public engine::Component {
public:
    // The shaken object; this component's own object unless the scene sets another.
    engine::Ref<engine::GameObject> camTransform;
    // Remaining shake budget; it runs down by `roughness` per second. 0 or less is at rest.
    float shakeDuration = 0.0f;
    float shakeAmount = 0.7f;
    float roughness = 1.0f;
    // Rest local position of the shaken object, taken when first enabled.
    engine::Vec3 originalPos{0.0f};

    // A positive duration replaces any shake under way; 0 or less is ignored.
    void shakeCamera(float _shakeDuration, float _shakeAmount, float _roughness);
    // A jolt of a single frame: the next frame tick is back at rest.
    void shakeCameraOnce(float _shakeAmount);
    bool isShaking() const { return shakeDuration > 0.0f; }

    void created() override;
    void started() override;
    // Writes the position at rest too, so the shake's value is the one drawn.
    void frameTick(float dt) override;

private:
    engine::GameObject* target() const;
};
