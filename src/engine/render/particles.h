#pragma once
#include <vector>

#include "engine/core/math.h"
#include "engine/core/scene.h"

namespace engine {

// One camera-facing square, drawn alpha-blended over the opaque scene.
struct Particle {
    Vec3 position{0.0f};
    float size = 0.1f;  // world units, edge length
    Vec4 color{1.0f};
};

// The scene's particles of this frame. Effects fill it; the renderer draws whatever it holds as billboards
// in one draw and never changes it, so an effect clears or rewrites its particles as it sees fit.
class ParticleBuffer : public SceneSystem {
public:
    std::vector<Particle> particles;

    void add(const Particle& p) { particles.push_back(p); }
    void clear() { particles.clear(); }

    // The scene's buffer, made on first use.
    static ParticleBuffer& of(Scene& scene) {
        if (auto* b = scene.system<ParticleBuffer>()) return *b;
        return scene.addSystem(std::make_unique<ParticleBuffer>());
    }
};

}  // namespace engine
