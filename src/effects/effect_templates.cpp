/*
 * Builds the templates for particle bursts and thrown pickups. Each template holds a function that
 * creates and sets up a fresh object in the scene it is given, so filling in the templates creates
 * no objects. assignTemplates puts them into a ParticleManager, which later picks and instantiates
 * them; the three drop functions can also be called on their own.
 */
#include "effects/effect_templates.h"

#include <string>

#include "effects/drop_flight.h"
#include "effects/particle_effect.h"
#include "effects/particle_manager.h"
#include "effects/pickup_health.h"
#include "effects/pickup_magazine.h"
#include "effects/pickup_money.h"
#include "engine/audio/audio_source.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"

namespace effects {

namespace {

// Filled by position in assignTemplates, so the field order must match those lists; swapping two
// of the floats would still compile.
struct Burst {
    const char* name;
    int count;
    float speed, size, gravity, life;
    engine::Vec4 color;
    engine::Vec3 direction;
    const char* sound;  // nullptr: silent
};

// The lambda keeps its own copy of b, because the argument is a temporary that is gone by the time
// the template runs. The name and sound are copied as pointers only, so they must point to text
// that outlives the template, such as string literals.
engine::Template burst(const Burst& b) {
    return {b.name, [b](engine::Scene& scene) -> engine::GameObject& {
                engine::GameObject& o = scene.createObject(b.name);
                auto& e = o.addComponent<ParticleEffect>();
                e.count = b.count;
                e.speed = b.speed;
                e.size = b.size;
                e.gravity = b.gravity;
                e.life = b.life;
                e.color = b.color;
                e.direction = b.direction;
                if (b.sound) {
                    auto& s = o.addComponent<engine::AudioSource>();
                    s.clip = b.sound;
                    s.playOnAwake = true;
                }
                return o;
            }};
}

// The mesh is shared under its name, so boxes that differ in size or colour need different names.
engine::MeshId boxMesh(engine::MeshRegistry& registry, const std::string& name, engine::Vec3 size, engine::Vec4 color) {
    return registry.shared(name, [size, color] {
        engine::MeshData data;
        engine::MeshBuilder(data).box(engine::Vec3(0.0f), size, color);
        return data;
    });
}

template <class Pickup>
engine::Template drop(const char* name, const char* tag, engine::Vec3 size, engine::Vec4 color) {
    return {name, [=](engine::Scene& scene) -> engine::GameObject& {
                engine::GameObject& o = scene.createObject(name);
                o.setTag(tag);
                o.addComponent<Pickup>();
                // leadPoint divides the throw impulses by this same mass; a drop of another mass
                // would fly at another speed and miss the point worked out for it.
                o.addComponent<engine::RigidBody>().setMass(drop_flight::kMass);
                o.addComponent<engine::BoxCollider>().setSize(size);
                auto& r = o.addComponent<engine::MeshRenderer>();
                r.mesh = boxMesh(scene.app().meshes(), std::string("drop:") + name, size, color);
                return o;
            }};
}

}  // namespace

engine::Template magazineDrop() {
    return drop<PickupMagazine>("MagazineDrop", "PickupMagazine", {0.25f, 0.35f, 0.12f}, {0.25f, 0.25f, 0.22f, 1.0f});
}
engine::Template healthDrop() {
    return drop<PickupHealth>("HealthDrop", "PickupHealth", {0.4f, 0.3f, 0.3f}, {0.85f, 0.1f, 0.1f, 1.0f});
}
engine::Template moneyDrop() {
    return drop<PickupMoney>("MoneyDrop", "PickupMoney", {0.4f, 0.12f, 0.25f}, {0.3f, 0.7f, 0.25f, 1.0f});
}

void assignTemplates(ParticleManager& m) {
    m.muzzleFlashParticles = {
        burst({"MuzzleFlash_1", 8, 1.5f, 0.09f, 0.0f, 0.1f, {1.0f, 0.85f, 0.4f, 1.0f}, {0.0f, 0.0f, 2.0f}, nullptr}),
        burst({"MuzzleFlash_2", 6, 2.0f, 0.12f, 0.0f, 0.08f, {1.0f, 0.7f, 0.3f, 1.0f}, {0.0f, 0.0f, 3.0f}, nullptr}),
    };
    // Negative gravity makes smoke rise: frameTick subtracts -0.5 * dt, so over 2 s the upward
    // speed grows by 1. Its life of 2.5 s ends within the 3 s that createMuzzleFlashParticle gives
    // the object.
    m.smokeParticle = burst({"Smoke", 6, 0.4f, 0.15f, -0.5f, 2.5f, {0.6f, 0.6f, 0.6f, 0.5f}, {0.0f, 0.3f, 0.5f}, nullptr});
    m.goreParticles = {
        burst({"Gore_1", 16, 3.0f, 0.07f, 9.81f, 1.5f, {0.45f, 0.02f, 0.02f, 1.0f}, {0.0f, 1.0f, 0.0f}, "gore"}),
        burst({"Gore_2", 10, 2.0f, 0.1f, 9.81f, 1.2f, {0.35f, 0.05f, 0.03f, 1.0f}, {0.0f, 1.5f, 0.0f}, "gore"}),
    };
    m.bloodSprayParticles = {
        burst({"BloodSpray_1", 10, 1.5f, 0.05f, 6.0f, 0.6f, {0.6f, 0.0f, 0.0f, 0.9f}, {0.0f, 0.5f, 0.0f}, nullptr}),
        burst({"BloodSpray_2", 14, 1.0f, 0.04f, 6.0f, 0.5f, {0.5f, 0.02f, 0.02f, 0.9f}, {0.0f, 0.8f, 0.0f}, nullptr}),
    };
    m.magazine = magazineDrop();
    m.health = healthDrop();
    m.money = moneyDrop();
}

}  // namespace effects
