#include "effects/particle_manager.h"

void ParticleManager::created() { ins = this; }

void ParticleManager::destroyed() {
    if (ins == this) ins = nullptr;
}

void ParticleManager::createMuzzleFlashParticle(engine::GameObject* parent, engine::Vec3 pos, engine::Quat rot,
                                                float life) {
    (void)parent;
    (void)pos;
    (void)rot;
    (void)life;
}
