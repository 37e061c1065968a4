#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/template.h"

namespace engine {
class GameObject;
}

// The level scene's factory of short-lived effects (muzzle flash, smoke, gore, blood) and of the drops that
// fly back to the player. Each effect is an instance that removes itself after its life.
class ParticleManager : public engine::Component {
public:
    static inline ParticleManager* ins = nullptr;

    // Set when the scene is built.
    engine::Ref<engine::GameObject> confettiParticle;
    std::vector<engine::Template> muzzleFlashParticles;
    engine::Template smokeParticle;
    std::vector<engine::Template> goreParticles;
    std::vector<engine::Template> bloodSprayParticles;
    engine::Template magazine;
    engine::Template health;
    engine::Template money;

    void created() override;
    void started() override;
    void destroyed() override;
    void frameTick(float dt) override;

    engine::GameObject* createParticle(const engine::Template& particle, engine::Vec3 pos, engine::Quat rot, float life);
    engine::GameObject* createParticle(const engine::Template& particle, engine::GameObject* parent, engine::Vec3 pos,
                                       engine::Quat rot, float life);
    // A flash attached to `parent` (the gun's muzzle) at a world position and rotation, gone after `life`.
    void createMuzzleFlashParticle(engine::GameObject* parent, engine::Vec3 pos, engine::Quat rot, float life);
    void createGoreParticle(engine::Vec3 pos, engine::Quat rot, float life);
    void createBloodSprayParticle(engine::Vec3 pos, engine::Quat rot, float life);
    void showConfetties();
    void resetConfetties();
    // Drops thrown from `start` toward `to`; each returns the drop or nullptr when none was made.
    engine::GameObject* throwMagazine(engine::Vec3 start, engine::Vec3 to);
    engine::GameObject* throwHealth(engine::Vec3 start, engine::Vec3 to, int amount);
    engine::GameObject* throwMoney(engine::Vec3 start, engine::Vec3 to, int amount);

private:
    const engine::Template* pick(const std::vector<engine::Template>& from, const char* what);
    engine::GameObject* throwDrop(const engine::Template& drop, engine::Vec3 start, engine::Vec3 to);

    double nextMagazineThrowTime_ = 0.0;
};
