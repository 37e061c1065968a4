#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class ParticleBuffer;
}

// A burst of billboard particles around its object: thrown out at creation, falling and fading over
// `life`. The effects factory draws every enabled burst into the scene's particle buffer each frame.
class ParticleEffect : public engine::Component {
public:
    int count = 12;
    float speed = 2.0f;       // initial speed of each particle, random direction
    float size = 0.08f;
    float gravity = 9.81f;    // downward acceleration
    float life = 1.0f;        // seconds until a particle has faded out
    engine::Vec4 color{1.0f};
    engine::Vec3 direction{0.0f};  // added to every particle's velocity (local to the object)

    struct Piece {
        engine::Vec3 offset{0.0f};  // from the object, in world axes
        engine::Vec3 velocity{0.0f};
        float age = 0.0f;
    };

    void created() override;
    // Enabled effects are the ones the effects factory draws.
    void enabled() override;
    void disabled() override;
    void frameTick(float dt) override;

    const std::vector<Piece>& pieces() const { return pieces_; }
    // Live pieces as world-space particles.
    void emit(engine::ParticleBuffer& out) const;
    bool finished() const;

private:
    std::vector<Piece> pieces_;
};
