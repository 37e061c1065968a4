#pragma once
#include "engine/core/math.h"
#include "engine/core/scene.h"

namespace engine {

// Scene-wide lighting the renderer reads: the ambient colour, fog and the sky.
class RenderSettings : public SceneSystem {
public:
    Vec4 ambientColor{0.78431374f, 0.78431374f, 0.78431374f, 0.0f};
    bool fog = true;
    Vec4 fogColor{0.6f, 0.68f, 0.72f, 1.0f};
    float fogDensity = 0.012f;
    bool nightSky = false;

    // The scene's settings, made on first use.
    static RenderSettings& of(Scene& scene) {
        if (auto* s = scene.system<RenderSettings>()) return *s;
        return scene.addSystem(std::make_unique<RenderSettings>());
    }
};

}  // namespace engine
