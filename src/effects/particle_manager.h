#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class GameObject;
}

// The level scene's factory of short-lived effects. For now it only takes the weapons' muzzle-flash
// requests; the effects themselves come later.
class ParticleManager : public engine::Component {
public:
    static inline ParticleManager* ins = nullptr;

    void created() override;
    void destroyed() override;

    // A flash attached to `parent` (the gun's muzzle) at a world position and rotation, gone after `life`.
    void createMuzzleFlashParticle(engine::GameObject* parent, engine::Vec3 pos, engine::Quat rot, float life);
};
