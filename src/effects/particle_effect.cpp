/*
 * Simulates a burst piece by piece: created gives each piece a random velocity and starting age,
 * frameTick moves it, and emit writes the pieces younger than life into a buffer. Being joined to
 * Members while enabled is what lets ParticleManager find the burst and draw it.
 */
#include "effects/particle_effect.h"

#include <algorithm>

#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/members.h"
#include "engine/core/random.h"
#include "engine/render/particles.h"

void ParticleEffect::created() {
    engine::Random& rng = app().random();
    const engine::Vec3 push = transform().transformDirection(direction);
    pieces_.resize(static_cast<size_t>(std::max(count, 0)));
    for (Piece& p : pieces_) {
        engine::Vec3 d{rng.range(-1.0f, 1.0f), rng.range(-1.0f, 1.0f), rng.range(-1.0f, 1.0f)};
        // A vector this close to zero has no usable direction to normalize, so straight up stands
        // in.
        if (glm::length(d) < 1e-3f) d = {0.0f, 1.0f, 0.0f};
        p.velocity = glm::normalize(d) * speed * rng.range(0.5f, 1.0f) + push;
        // Staggered a little so a burst does not fade in one frame.
        p.age = rng.range(0.0f, 0.2f) * life;
    }
}

void ParticleEffect::enabled() { engine::Members<ParticleEffect>::join(*this); }
void ParticleEffect::disabled() { engine::Members<ParticleEffect>::leave(*this); }

void ParticleEffect::frameTick(float dt) {
    for (Piece& p : pieces_) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        p.offset += p.velocity * dt;
    }
}

// Also true for a burst with no pieces, since all_of holds on an empty range.
bool ParticleEffect::finished() const {
    return std::all_of(pieces_.begin(), pieces_.end(), [&](const Piece& p) { return p.age >= life; });
}

void ParticleEffect::emit(engine::ParticleBuffer& out) const {
    const engine::Vec3 base = transform().position();
    for (const Piece& p : pieces_) {
        if (p.age >= life) continue;
        engine::Particle q;
        q.position = base + p.offset;
        q.size = size;
        q.color = color;
        // Linear fade: at age 0.5 of a life of 2, the colour's own alpha is scaled by 0.75.
        q.color.w *= 1.0f - p.age / life;
        out.add(q);
    }
}
