#include "content/horse_templates.h"

#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "content/meshes/meshes.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "player/horse.h"

namespace content {

using engine::Animator;
using engine::AnimatorCondition;
using engine::AnimatorState;
using engine::AnimatorTransition;
using engine::KeyedClip;
using engine::KeyedTrack;
using engine::KeyInterpolation;
using engine::MeshBuilder;
using engine::MeshData;
using engine::Quat;
using engine::Vec3;
using engine::Vec4;

namespace {

struct Coat {
    const char* templateName;
    const char* meshPrefix;
    Vec4 body, mane, muzzle, points;  // points: the lower legs
};

const Coat kCoats[] = {
    {"Horse_Bay", "horse_bay", {0.36f, 0.2f, 0.1f, 1.0f}, {0.1f, 0.07f, 0.05f, 1.0f}, {0.25f, 0.14f, 0.08f, 1.0f},
     {0.12f, 0.08f, 0.06f, 1.0f}},
    {"Horse_Grey", "horse_grey", {0.6f, 0.6f, 0.58f, 1.0f}, {0.36f, 0.36f, 0.38f, 1.0f}, {0.42f, 0.42f, 0.44f, 1.0f},
     {0.48f, 0.48f, 0.47f, 1.0f}},
};

const Vec4 kHoof{0.09f, 0.08f, 0.07f, 1.0f};
const Vec4 kSaddle{0.24f, 0.13f, 0.07f, 1.0f};

// Pivots of the moving parts in the horse's own space (origin on the ground under the saddle, facing +Z).
// The parts turn about these: legs at the shoulder and hip, the neck at the withers, the tail at its root.
const Vec3 kWithers{0.0f, 1.3f, 0.7f};
const Vec3 kTailRoot{0.0f, 1.43f, -1.36f};
constexpr float kLegTop = 0.95f;
struct Leg {
    const char* name;
    float x, z;
    float phase;  // of the four-beat walk: hind left, fore left, hind right, fore right
};
const Leg kLegs[] = {
    {"Leg_HindLeft", -0.2f, -1.0f, 0.0f},
    {"Leg_FrontLeft", -0.2f, 0.6f, 0.25f},
    {"Leg_HindRight", 0.2f, -1.0f, 0.5f},
    {"Leg_FrontRight", 0.2f, 0.6f, 0.75f},
};

Quat pitch(float degrees) { return engine::angleAxis(degrees, Vec3(1.0f, 0.0f, 0.0f)); }
Quat yaw(float degrees) { return engine::angleAxis(degrees, Vec3(0.0f, 1.0f, 0.0f)); }
Quat roll(float degrees) { return engine::angleAxis(degrees, Vec3(0.0f, 0.0f, 1.0f)); }
Vec4 shade(const Vec4& c, float k) { return {c.x * k, c.y * k, c.z * k, c.w}; }

// A six-sided frustum squashed by `scale`, turned by `rotation` about its base at `base`: rounded necks and
// heads.
void frustum(MeshData& out, const Vec3& base, float radiusBottom, float radiusTop, float length, const Vec3& scale,
             const Quat& rotation, const Vec4& color) {
    MeshData part;
    MeshBuilder(part).cone(Vec3(0.0f), radiusBottom, radiusTop, length, 6, color);
    MeshBuilder b(out);
    for (size_t i = 0; i + 2 < part.vertices.size(); i += 3) {
        Vec3 p[3];
        for (size_t k = 0; k < 3; ++k) p[k] = base + rotation * (part.vertices[i + k].position * scale);
        b.triangle(p[0], p[1], p[2], color);
    }
}

MeshData bodyMesh(const Coat& c) {
    MeshData m;
    MeshBuilder b(m);
    b.taperedBox({0.0f, 1.12f, -0.3f}, {0.62f, 0.7f, 1.8f}, {0.92f, 0.95f}, c.body);
    b.box({0.0f, 1.5f, -0.1f}, {0.66f, 0.08f, 0.6f}, kSaddle);
    b.taperedBox({0.0f, 1.18f, 0.62f}, {0.56f, 0.72f, 0.5f}, {0.85f, 0.8f}, c.body, pitch(-10.0f));
    return m;
}

// Around the withers. The neck rises forward at about 60 degrees from upright with the head reaching down
// from the poll, low enough in front of the rider's eyes that the ears stay under the line of sight.
MeshData neckHeadMesh(const Coat& c) {
    MeshData m;
    MeshBuilder b(m);
    const Quat neckTilt = pitch(62.0f);
    frustum(m, Vec3(0.0f), 0.24f, 0.15f, 1.0f, {0.72f, 1.0f, 1.0f}, neckTilt, c.body);
    b.box(neckTilt * Vec3(0.0f, 0.46f, -0.19f), {0.035f, 0.86f, 0.05f}, c.mane, neckTilt);
    const Vec3 poll = neckTilt * Vec3(0.0f, 0.95f, 0.0f);
    const Quat headTilt = pitch(112.0f);
    frustum(m, poll + headTilt * Vec3(0.0f, -0.06f, 0.0f), 0.15f, 0.1f, 0.62f, {0.85f, 1.0f, 1.05f}, headTilt, c.body);
    frustum(m, poll + headTilt * Vec3(0.0f, 0.52f, 0.0f), 0.11f, 0.09f, 0.14f, {0.85f, 1.0f, 1.05f}, headTilt,
            c.muzzle);
    b.box(poll + Vec3(0.0f, 0.1f, 0.06f), {0.06f, 0.05f, 0.14f}, c.mane);  // forelock
    for (float side : {-1.0f, 1.0f})
        b.cone(poll + Vec3(side * 0.075f, 0.06f, -0.03f), 0.045f, 0.0f, 0.17f, 4, shade(c.body, 0.8f));
    return m;
}

// Hanging from its root, tucked a little under the rump.
MeshData tailMesh(const Coat& c) {
    MeshData m;
    const Quat tilt = pitch(-20.0f);
    MeshBuilder(m).taperedBox(tilt * Vec3(0.0f, -0.35f, 0.0f), {0.14f, 0.7f, 0.12f}, {1.6f, 1.4f}, c.mane, tilt);
    return m;
}

// Hanging from the shoulder or hip: the upper leg in the coat, the cannon in the points, then the hoof.
MeshData legMesh(const Coat& c) {
    MeshData m;
    MeshBuilder b(m);
    b.taperedBox({0.0f, -0.25f, 0.0f}, {0.13f, 0.5f, 0.15f}, {1.35f, 1.3f}, c.body);
    b.taperedBox({0.0f, -0.67f, 0.0f}, {0.11f, 0.4f, 0.12f}, {1.15f, 1.1f}, c.points);
    b.box({0.0f, -0.9f, 0.02f}, {0.16f, 0.1f, 0.18f}, kHoof);
    return m;
}

engine::MeshId shared(engine::Scene& scene, const std::string& name, std::function<MeshData()> build) {
    return scene.app().meshes().shared(name, build);
}

void addPart(engine::Scene& scene, engine::GameObject& model, const char* name, const Vec3& pivot, engine::MeshId mesh) {
    engine::GameObject& part = scene.createObject(name, &model);
    part.transform().setLocalPosition(pivot + Vec3(0.0f, 0.0f, meshes::kHorseSaddleZ));
    part.addComponent<engine::MeshRenderer>().mesh = mesh;
}

// --- clips ---

std::string part(const char* name) { return std::string("Model/") + name; }

// `samples` linear keys over one period of `length` seconds, the last equal to the first so the loop is seamless.
KeyedTrack periodicRotation(std::string path, float length, int samples, const std::function<Quat(float)>& at) {
    KeyedTrack t{std::move(path), {}, {}, {}};
    for (int i = 0; i <= samples; ++i) {
        const float u = static_cast<float>(i % samples) / static_cast<float>(samples);
        t.rotation.push_back({length * static_cast<float>(i) / static_cast<float>(samples), at(u)});
    }
    return t;
}

KeyedTrack rotations(std::string path, std::initializer_list<engine::QuatKey> keys) {
    return {std::move(path), {}, keys, {}};
}

KeyedTrack heights(std::string path, std::initializer_list<std::pair<float, float>> keys) {
    KeyedTrack t{std::move(path), {}, {}, {}};
    for (auto [time, y] : keys) t.position.push_back({time, Vec3(0.0f, y, 0.0f)});
    return t;
}

constexpr float kTwoPi = 6.28318531f;
constexpr float kWalkCycle = 1.0f;  // seconds per stride at the set walking speed

KeyedClip walkClip() {
    KeyedClip c{"Horse_Walk", kWalkCycle, true, KeyInterpolation::Linear, {}};
    for (const Leg& leg : kLegs)
        c.tracks.push_back(periodicRotation(part(leg.name), kWalkCycle, 12, [phase = leg.phase](float u) {
            return pitch(22.0f * std::sin(kTwoPi * (u + phase)));
        }));
    // The head nods and the back rises and falls once per footfall pair: twice a stride.
    c.tracks.push_back(periodicRotation(part("NeckHead"), kWalkCycle, 12,
                                        [](float u) { return pitch(4.0f * std::sin(2.0f * kTwoPi * u)); }));
    c.tracks.push_back(periodicRotation(part("Tail"), kWalkCycle, 8,
                                        [](float u) { return roll(6.0f * std::sin(kTwoPi * u)); }));
    KeyedTrack bob{"Model", {}, {}, {}};
    for (int i = 0; i <= 8; ++i) {
        const float u = static_cast<float>(i) / 8.0f;
        bob.position.push_back({kWalkCycle * u, Vec3(0.0f, 0.025f * std::sin(2.0f * kTwoPi * u), 0.0f)});
    }
    c.tracks.push_back(std::move(bob));
    return c;
}

KeyedClip idleClip() {
    return {"Horse_Idle", 4.0f, true, KeyInterpolation::Smooth,
            {rotations(part("NeckHead"), {{0.0f, pitch(0.0f)}, {2.0f, pitch(3.0f)}, {4.0f, pitch(0.0f)}}),
             rotations(part("Tail"), {{0.0f, roll(0.0f)}, {1.3f, roll(4.0f)}, {2.7f, roll(-4.0f)}, {4.0f, roll(0.0f)}}),
             heights("Model", {{0.0f, 0.0f}, {2.0f, 0.01f}, {4.0f, 0.0f}})}};
}

// The four idle variants, picked by "Random" 1 to 4 when the horse stops.
KeyedClip grazeClip() {
    return {"Horse_Idle_Graze", 5.0f, false, KeyInterpolation::Smooth,
            {rotations(part("NeckHead"), {{0.0f, pitch(0.0f)},
                                           {1.2f, pitch(40.0f)},
                                           {2.0f, pitch(37.0f)},
                                           {2.6f, pitch(41.0f)},
                                           {3.4f, pitch(38.0f)},
                                           {3.9f, pitch(40.0f)},
                                           {5.0f, pitch(0.0f)}})}};
}

KeyedClip tailSwishClip() {
    return {"Horse_Idle_TailSwish", 2.0f, false, KeyInterpolation::Smooth,
            {rotations(part("Tail"), {{0.0f, roll(0.0f)},
                                       {0.4f, roll(28.0f) * yaw(8.0f)},
                                       {0.9f, roll(-24.0f) * yaw(-8.0f)},
                                       {1.4f, roll(20.0f) * yaw(6.0f)},
                                       {2.0f, roll(0.0f)}})}};
}

KeyedClip headShakeClip() {
    return {"Horse_Idle_HeadShake", 1.6f, false, KeyInterpolation::Smooth,
            {rotations(part("NeckHead"), {{0.0f, pitch(0.0f)},
                                           {0.25f, pitch(-10.0f) * yaw(10.0f) * roll(-12.0f)},
                                           {0.5f, pitch(-10.0f) * yaw(-10.0f) * roll(12.0f)},
                                           {0.75f, pitch(-9.0f) * yaw(9.0f) * roll(-10.0f)},
                                           {1.0f, pitch(-6.0f) * yaw(-5.0f) * roll(7.0f)},
                                           {1.6f, pitch(0.0f)}})}};
}

KeyedClip stampClip() {
    // A negative pitch swings the hoof forward: lifted, then brought down hard, twice.
    return {"Horse_Idle_Stamp", 1.8f, false, KeyInterpolation::Smooth,
            {rotations(part("Leg_FrontRight"), {{0.0f, pitch(0.0f)},
                                                 {0.3f, pitch(-32.0f)},
                                                 {0.5f, pitch(0.0f)},
                                                 {0.9f, pitch(-30.0f)},
                                                 {1.1f, pitch(0.0f)},
                                                 {1.8f, pitch(0.0f)}}),
             heights("Model", {{0.0f, 0.0f}, {0.5f, -0.015f}, {0.7f, 0.0f}, {1.1f, -0.015f}, {1.3f, 0.0f}})}};
}

constexpr float kFadeSeconds = 0.3f;

void addGaits(Animator& animator) {
    animator.addBool("Walk", false);
    animator.addInteger("Random", 0);
    animator.addFloat("SpeedMultiplier", 1.0f);

    // "Idle" first: a new horse stands.
    animator.addState({"Idle", idleClip(), 1.0f, ""});
    animator.addState({"Walk", walkClip(), 1.0f, "SpeedMultiplier"});
    const KeyedClip variants[] = {grazeClip(), tailSwishClip(), headShakeClip(), stampClip()};
    std::string variantStates[4];
    for (int k = 0; k < 4; ++k) {
        const KeyedClip& clip = variants[k];
        variantStates[k] = clip.name.substr(std::string("Horse_").size());  // "Idle_Graze", ...
        animator.addState({variantStates[k], clip, 1.0f, ""});
    }

    // Fades are given as fractions of the state left; each is about kFadeSeconds long.
    auto fade = [](float length) { return kFadeSeconds / length; };
    for (int k = 0; k < 4; ++k) {
        animator.addTransition({"Walk",
                                variantStates[k],
                                {AnimatorCondition::isFalse("Walk"), AnimatorCondition::equals("Random", k + 1)},
                                false, 1.0f, fade(kWalkCycle)});
    }
    // Only reached when "Random" names no variant.
    animator.addTransition({"Walk", "Idle", {AnimatorCondition::isFalse("Walk")}, false, 1.0f, fade(kWalkCycle)});
    animator.addTransition({"Idle", "Walk", {AnimatorCondition::isTrue("Walk")}, false, 1.0f, fade(idleClip().length)});
    for (int k = 0; k < 4; ++k) {
        animator.addTransition(
            {variantStates[k], "Walk", {AnimatorCondition::isTrue("Walk")}, false, 1.0f, fade(variants[k].length)});
        // A variant plays once, then the horse stands.
        animator.addTransition({variantStates[k], "Idle", {}, true, 1.0f, fade(variants[k].length)});
    }
}

engine::Template horse(const Coat& coat) {
    return {coat.templateName, [&coat](engine::Scene& scene) -> engine::GameObject& {
                engine::GameObject& root = scene.createObject(coat.templateName);
                const std::string prefix = coat.meshPrefix;
                engine::GameObject& model = scene.createObject("Model", &root);
                model.transform().setLocalPosition({0.0f, 0.0f, 0.0f});
                addPart(scene, model, "Body", Vec3(0.0f), shared(scene, prefix + "_body", [&coat] { return bodyMesh(coat); }));
                addPart(scene, model, "NeckHead", kWithers,
                        shared(scene, prefix + "_neck_head", [&coat] { return neckHeadMesh(coat); }));
                addPart(scene, model, "Tail", kTailRoot, shared(scene, prefix + "_tail", [&coat] { return tailMesh(coat); }));
                const engine::MeshId leg = shared(scene, prefix + "_leg", [&coat] { return legMesh(coat); });
                for (const Leg& l : kLegs) addPart(scene, model, l.name, Vec3(l.x, kLegTop, l.z), leg);

                root.addComponent<engine::AudioSource>();
                addGaits(root.addComponent<Animator>());
                root.addComponent<Horse>().breathSounds = {"horse_breath"};
                return root;
            }};
}

}  // namespace

std::vector<engine::Template> makeHorseTemplates() {
    std::vector<engine::Template> out;
    for (const Coat& c : kCoats) out.push_back(horse(c));
    return out;
}

}  // namespace content
