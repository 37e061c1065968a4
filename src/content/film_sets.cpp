/*
 * Builds small 3D scenes, picked by name, that are meant to be filmed over one period and played
 * as a loop. buildFilmSet turns a name into a variant from 0 to 2, and that variant selects
 * colours, light, layout and camera position. Meshes are made in code and shared through the
 * registry by mesh(), then put into the scene by place(). Moving things get a LoopedMotion through
 * loop(), and whatever moves has to fit a whole number of times into kFilmPeriod, or the film
 * would jump where it restarts.
 */
#include "content/film_sets.h"

#include <cmath>

#include "base_screens/looped_motion.h"
#include "content/meshes/meshes.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"

namespace content {

using engine::MeshBuilder;
using engine::MeshData;
using engine::MeshId;
using engine::Vec3;
using engine::Vec4;

namespace {

// The scenery slides this far past the train in one period: a whole number of tree and sleeper spacings.
constexpr float kSlide = 48.0f;
// Has to divide kSlide evenly, here into 32 tiles, or the track would show a gap or an overlap
// where two copies of the period meet.
constexpr float kSleeper = 1.5f;

// The key joins the name and the colour in steps of 1/255, so {0.15, 0.32, 0.18} under "film_loco"
// becomes "film_loco_38_81_45" and a second request reuses that mesh. Alpha is not part of the
// key, so colours that differ only in alpha get the first mesh made. Each shape needs a name of
// its own, as `make` is not part of the key either.
MeshId mesh(engine::MeshRegistry& registry, const std::string& name, MeshData (*make)(const Vec4&), const Vec4& color) {
    const std::string key = name + "_" + std::to_string(static_cast<int>(color.x * 255)) + "_" +
                            std::to_string(static_cast<int>(color.y * 255)) + "_" + std::to_string(static_cast<int>(color.z * 255));
    if (MeshId id = registry.find(key); id != engine::kNoMesh) return id;
    return registry.add(key, make(color));
}

MeshData ground(const Vec4& color) {
    MeshData m;
    // Centred half its thickness below zero, so the top face lies at y = 0, where the other
    // objects stand.
    MeshBuilder(m).box({0.0f, -0.05f, 0.0f}, {400.0f, 0.1f, 300.0f}, color);
    return m;
}

MeshData track(const Vec4& color) {
    MeshData m;
    MeshBuilder b(m);
    b.box({0.0f, 0.05f, 0.0f}, {kSleeper * 0.45f, 0.12f, 2.4f}, color);  // a sleeper
    // The rails are exactly one sleeper spacing long, so tiles placed kSleeper apart join into
    // unbroken rails.
    for (float z : {-0.72f, 0.72f}) b.box({0.0f, 0.2f, z}, {kSleeper, 0.14f, 0.08f}, {0.45f, 0.45f, 0.48f, 1.0f});
    return m;
}

// The front points along -X, with the chimney and buffer beam there and the cab at the other end,
// to match the direction in which the train seems to travel.
MeshData locomotive(const Vec4& color) {
    MeshData m;
    MeshBuilder b(m);
    const Vec4 black{0.12f, 0.12f, 0.13f, 1.0f}, brass{0.75f, 0.6f, 0.25f, 1.0f};
    b.box({0.0f, 0.75f, 0.0f}, {8.0f, 0.5f, 2.2f}, black);                                    // frame
    // The boiler along X: two square prisms a quarter turn apart make an octagonal one.
    b.box({-0.7f, 1.9f, 0.0f}, {5.8f, 1.8f, 1.8f}, color);
    b.box({-0.7f, 1.9f, 0.0f}, {5.8f, 1.8f, 1.8f}, color, engine::angleAxis(45.0f, {1.0f, 0.0f, 0.0f}));
    b.box({2.9f, 2.3f, 0.0f}, {2.4f, 2.6f, 2.4f}, color);                                      // cab
    b.box({2.9f, 3.7f, 0.0f}, {2.8f, 0.2f, 2.8f}, black);                                      // cab roof
    b.box({2.9f, 2.9f, 1.21f}, {1.2f, 0.8f, 0.02f}, {0.95f, 0.85f, 0.45f, 1.0f});               // window
    // Starts at y = 2.7 and is 1.3 high, so it ends at 4.0, the height where buildTrain lets the
    // smoke begin.
    b.cone({-2.8f, 2.7f, 0.0f}, 0.32f, 0.42f, 1.3f, 8, black);                                 // chimney
    b.cone({-0.6f, 2.8f, 0.0f}, 0.4f, 0.3f, 0.5f, 8, brass);                                   // dome
    b.box({-4.1f, 0.7f, 0.0f}, {0.3f, 0.7f, 2.6f}, {0.7f, 0.15f, 0.1f, 1.0f});                  // buffer beam
    for (float x : {-2.4f, -0.4f, 1.6f})
        for (float z : {-1.15f, 1.15f}) b.box({x, 0.65f, z}, {1.3f, 1.3f, 0.15f}, {0.2f, 0.08f, 0.06f, 1.0f});
    return m;
}

MeshData carriage(const Vec4& color) {
    MeshData m;
    MeshBuilder b(m);
    b.box({0.0f, 0.7f, 0.0f}, {8.5f, 0.4f, 2.2f}, {0.12f, 0.12f, 0.13f, 1.0f});
    b.box({0.0f, 2.0f, 0.0f}, {8.5f, 2.2f, 2.5f}, color);
    b.box({0.0f, 3.2f, 0.0f}, {8.7f, 0.25f, 2.7f}, {0.25f, 0.22f, 0.2f, 1.0f});
    // Gives five windows, from -3 to 3 in steps of 1.5; the extra 0.01 keeps rounding from
    // dropping the last one.
    for (float x = -3.0f; x <= 3.01f; x += 1.5f)
        b.box({x, 2.3f, 1.26f}, {0.9f, 0.7f, 0.02f}, {0.9f, 0.85f, 0.6f, 1.0f});
    for (float x : {-3.0f, 3.0f})
        for (float z : {-1.15f, 1.15f}) b.box({x, 0.6f, z}, {1.1f, 1.1f, 0.15f}, {0.2f, 0.08f, 0.06f, 1.0f});
    return m;
}

// Two cones set base to base around the origin, so scaling swells the puff evenly about its
// centre.
MeshData puff(const Vec4& color) {
    MeshData m;
    MeshBuilder b(m);
    b.cone({0.0f, -0.5f, 0.0f}, 0.0f, 0.6f, 0.5f, 7, color);
    b.cone({0.0f, 0.0f, 0.0f}, 0.6f, 0.0f, 0.5f, 7, color);
    return m;
}

MeshData cabin(const Vec4& color) {
    MeshData m;
    MeshBuilder b(m);
    b.box({0.0f, 1.5f, 0.0f}, {6.0f, 3.0f, 4.5f}, color);
    // The roof's underside is at 3.8 - 0.8 = 3.0, level with the top of the walls. The taper keeps
    // the full length along X and narrows the depth to a twentieth, which leaves a ridge.
    b.taperedBox({0.0f, 3.8f, 0.0f}, {6.6f, 1.6f, 5.2f}, {1.0f, 0.05f}, {0.3f, 0.18f, 0.12f, 1.0f});
    // Door and window sit just proud of the wall face at z = -2.25, on the side the shelter
    // cameras look at.
    b.box({-1.2f, 1.1f, -2.26f}, {1.0f, 2.1f, 0.05f}, {0.25f, 0.15f, 0.08f, 1.0f});   // door
    b.box({1.3f, 1.7f, -2.26f}, {1.1f, 0.9f, 0.05f}, {1.0f, 0.75f, 0.3f, 1.0f});      // lit window
    b.box({2.2f, 4.2f, 1.0f}, {0.6f, 1.6f, 0.6f}, {0.35f, 0.33f, 0.32f, 1.0f});       // chimney
    return m;
}

MeshData flame(const Vec4& color) {
    MeshData m;
    // The base is at the origin, so the flicker's scaling stretches the flame upwards while its
    // foot stays in place.
    MeshBuilder(m).cone({0.0f, 0.0f, 0.0f}, 0.35f, 0.0f, 1.0f, 6, color);
    return m;
}

MeshData logs(const Vec4& color) {
    MeshData m;
    MeshBuilder b(m);
    for (int i = 0; i < 4; ++i)
        b.box({0.0f, 0.12f, 0.0f}, {1.4f, 0.2f, 0.22f}, color, engine::angleAxis(45.0f * static_cast<float>(i), {0, 1, 0}));
    for (int i = 0; i < 8; ++i) {
        const float a = 6.2832f * static_cast<float>(i) / 8.0f;
        b.box({std::cos(a) * 0.95f, 0.12f, std::sin(a) * 0.95f}, {0.35f, 0.25f, 0.3f}, {0.45f, 0.44f, 0.42f, 1.0f});
    }
    return m;
}

MeshData post(const Vec4& color) {
    MeshData m;
    MeshBuilder b(m);
    b.box({0.0f, 0.6f, 0.0f}, {0.15f, 1.2f, 0.15f}, color);
    // The rail reaches from the post at x = 0 to x = 2, so posts placed 2 apart form a closed
    // fence.
    b.box({1.0f, 0.9f, 0.0f}, {2.0f, 0.1f, 0.06f}, color);
    return m;
}

engine::GameObject& place(engine::Scene& scene, engine::GameObject* parent, const std::string& name, MeshId id,
                          const Vec3& at, float yaw = 0.0f, float scale = 1.0f) {
    engine::GameObject& o = scene.createObject(name, parent);
    o.transform().setLocalPosition(at);
    o.transform().setLocalEulerAngles({0.0f, yaw, 0.0f});
    o.transform().setLocalScale(Vec3(scale));
    o.addComponent<engine::MeshRenderer>().mesh = id;
    return o;
}

// Sets the full film period as a default. A caller may shorten it afterwards, but only to a whole
// fraction of kFilmPeriod, so that the motion ends where it began.
LoopedMotion& loop(engine::GameObject& o, LoopedMotion::Kind kind, float phase) {
    auto& m = o.addComponent<LoopedMotion>();
    m.kind = kind;
    m.period = kFilmPeriod;
    m.phase = phase;
    return m;
}

void camera(engine::Scene& scene, const Vec3& at, const Vec3& lookAt, float fov) {
    engine::GameObject& cam = scene.createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.transform().setPosition(at);
    cam.transform().setRotation(engine::lookRotation(lookAt - at));
    cam.addComponent<engine::Camera>().fieldOfView = fov;
}

void sun(engine::Scene& scene, const Vec3& euler) {
    engine::GameObject& sun = scene.createObject("Directional Light");
    sun.transform().setEulerAngles(euler);
    sun.addComponent<engine::DirectionalLight>();
}

// A pseudo-random but fixed pattern, the same in every copy of the period.
float pattern(int i, int salt) { return std::fmod(std::fabs(std::sin(static_cast<float>(i * 12.9898 + salt * 78.233)) * 43758.5453f), 1.0f); }

void buildTrain(engine::Scene& scene, int variant) {
    const Vec4 colors[] = {{0.15f, 0.32f, 0.18f, 1.0f}, {0.55f, 0.12f, 0.1f, 1.0f}, {0.12f, 0.2f, 0.45f, 1.0f}};
    const Vec4 body = colors[variant % 3];
    auto& settings = engine::RenderSettings::of(scene);
    settings.fog = true;
    settings.fogDensity = 0.012f;
    // The third variant has a low sun at 15 degrees and a dimmer, slightly purple ambient light;
    // the other two share a high sun and neutral light.
    settings.ambientColor = variant == 2 ? Vec4(0.5f, 0.45f, 0.5f, 0.0f) : Vec4(0.7f, 0.7f, 0.7f, 0.0f);
    sun(scene, variant == 2 ? Vec3(15.0f, 60.0f, 0.0f) : Vec3(50.0f, 30.0f, 0.0f));

    place(scene, nullptr, "Ground", mesh(scene.app().meshes(), "film_ground", ground, meshes::kGrass), {0.0f, 0.0f, 0.0f});
    // Scenery slides past: three copies of one period cover the view at every moment.
    engine::GameObject& scenery = scene.createObject("Scenery");
    // Only this parent moves, and the track and trees ride along as its children. After one period
    // each copy stands where its neighbour stood at the start, so the jump back cannot be seen.
    loop(scenery, LoopedMotion::Kind::Slide, 0.0f).slideLength = kSlide;
    const MeshId track_ = mesh(scene.app().meshes(), "film_track", track, {0.35f, 0.24f, 0.15f, 1.0f});
    const MeshId tree = meshes::treeMesh(scene.app().meshes());
    for (int copy = -1; copy <= 2; ++copy) {
        const float base = static_cast<float>(copy) * kSlide;
        for (int i = 0; i < static_cast<int>(kSlide / kSleeper); ++i)
            place(scene, &scenery, "Track", track_, {base + static_cast<float>(i) * kSleeper, 0.0f, 0.0f});
        for (int i = 0; i < 16; ++i) {
            // The offset depends on i and the variant but not on `copy`, because the copies must
            // match exactly for the slide to loop. Trees stand 3 apart before the offset, which
            // adds up to 2.
            const float x = base + static_cast<float>(i) * (kSlide / 16.0f) + pattern(i, variant) * 2.0f;
            place(scene, &scenery, "Tree", tree, {x, 0.0f, 9.0f + pattern(i, 7) * 14.0f}, pattern(i, 3) * 360.0f,
                  0.8f + pattern(i, 5) * 0.5f);
            place(scene, &scenery, "Tree", tree, {x + 1.3f, 0.0f, -12.0f - pattern(i, 9) * 16.0f}, pattern(i, 4) * 360.0f,
                  0.8f + pattern(i, 6) * 0.5f);
        }
    }
    // The train heads along -X; the scenery goes by it.
    engine::GameObject& train = scene.createObject("Train");
    place(scene, &train, "Locomotive", mesh(scene.app().meshes(), "film_loco", locomotive, body), {0.0f, 0.0f, 0.0f});
    // Variants 0 and 2 pull two carriages and variant 1 pulls three. They are 8.5 long and set 9
    // apart, which leaves a gap of 0.5 between bodies.
    const int carriages = 2 + variant % 2;
    for (int i = 0; i < carriages; ++i)
        place(scene, &train, "Carriage", mesh(scene.app().meshes(), "film_carriage", carriage, body * 0.85f + Vec4(0, 0, 0, 0.15f)),
              {9.0f + static_cast<float>(i) * 9.0f, 0.0f, 0.0f});
    const MeshId smoke = mesh(scene.app().meshes(), "film_puff", puff, {0.82f, 0.82f, 0.84f, 1.0f});
    for (int i = 0; i < 8; ++i) {
        engine::GameObject& p = place(scene, &train, "Smoke", smoke, {-2.8f, 4.0f, 0.0f});
        // Start times are spread evenly over a puff's life, so at any moment the eight puffs are
        // at different stages and form a steady plume.
        LoopedMotion& m = loop(p, LoopedMotion::Kind::Puff, static_cast<float>(i) / 8.0f);
        m.period = kFilmPeriod / 2.0f;  // two puffs' lives per clip
        // The puffs drift towards +X, back over the carriages, as the train heads the other way.
        // The last term spreads them sideways by at most 0.4 to either side.
        m.drift = {9.0f, 3.5f, 0.8f * (pattern(i, 2) - 0.5f)};
        m.size = 1.6f;
    }
    const Vec3 eyes[] = {{-6.0f, 3.5f, -14.0f}, {-12.0f, 6.0f, -11.0f}, {6.0f, 2.5f, -12.0f}};
    camera(scene, eyes[variant % 3], {4.0f, 2.0f, 0.0f}, 50.0f);
}

void buildShelter(engine::Scene& scene, int variant) {
    const Vec4 walls[] = {{0.45f, 0.3f, 0.18f, 1.0f}, {0.38f, 0.36f, 0.33f, 1.0f}, {0.5f, 0.22f, 0.15f, 1.0f}};
    auto& settings = engine::RenderSettings::of(scene);
    settings.nightSky = true;
    settings.fog = true;
    settings.fogColor = {0.03f, 0.04f, 0.065f, 1.0f};
    settings.fogDensity = 0.03f;
    settings.ambientColor = {0.16f, 0.16f, 0.24f, 0.0f};
    sun(scene, {35.0f, -40.0f, 0.0f});  // the moon

    // The darkened colour goes into the mesh key, so this ground is registered apart from the
    // brighter one of the train sets. The added 0.3 makes up for the alpha lost in the
    // multiplication.
    place(scene, nullptr, "Ground", mesh(scene.app().meshes(), "film_ground", ground, meshes::kGrass * 0.7f + Vec4(0, 0, 0, 0.3f)), {0.0f, 0.0f, 0.0f});
    place(scene, nullptr, "Cabin", mesh(scene.app().meshes(), "film_cabin", cabin, walls[variant % 3]), {0.0f, 0.0f, 6.0f});
    // The fire moves one unit to the left per variant, to x = 2.5, 1.5 and 0.5, and the logs,
    // flames and glow are all placed from it.
    const Vec3 fire{2.5f - static_cast<float>(variant), 0.0f, -1.0f};
    place(scene, nullptr, "Logs", mesh(scene.app().meshes(), "film_logs", logs, {0.3f, 0.18f, 0.1f, 1.0f}), fire);
    const Vec4 flames[] = {{1.0f, 0.45f, 0.08f, 1.0f}, {1.0f, 0.75f, 0.2f, 1.0f}, {0.95f, 0.3f, 0.05f, 1.0f}};
    for (int i = 0; i < 5; ++i) {
        // Five flames stand evenly on a ring of radius 0.3 around the fire. With three colours for
        // five flames, the first two colours are used twice.
        const float a = 6.2832f * static_cast<float>(i) / 5.0f;
        engine::GameObject& f = place(scene, nullptr, "Flame", mesh(scene.app().meshes(), "film_flame", flame, flames[i % 3]),
                                      fire + Vec3(std::cos(a) * 0.3f, 0.15f, std::sin(a) * 0.3f), 0.0f,
                                      1.0f + 0.3f * static_cast<float>(variant));
        LoopedMotion& m = loop(f, LoopedMotion::Kind::Flicker, static_cast<float>(i) * 0.17f);
        // Each flame gets its own whole number of beats, 6 to 10, so they do not swing together
        // and yet all return to their start at the end of the period.
        m.beats = 6 + i;
        m.size = 0.35f;
    }
    // The fire's glow: a light hanging over it.
    engine::GameObject& glow = scene.createObject("FlashLight");
    glow.transform().setPosition(fire + Vec3(0.0f, 5.0f, -1.0f));
    // The light hangs 5 above the fire and 1 in front of it. The tilt carries its centre 1.25
    // along Z on the way down, so it meets the ground 0.25 behind the fire's centre.
    glow.transform().setRotation(engine::lookRotation(Vec3(0.0f, -1.0f, 0.25f)));
    glow.addComponent<engine::SpotLight>();
    const MeshId tree = meshes::treeMesh(scene.app().meshes());
    for (int i = 0; i < 14; ++i) {
        // The angle runs from 27 to 153 degrees, so the trees form an arc behind the cabin, about
        // 19.6 to either side at its ends, and the side facing the camera stays open.
        const float a = 3.14159f * (0.15f + 0.7f * static_cast<float>(i) / 13.0f);
        place(scene, nullptr, "Tree", tree, {std::cos(a) * 22.0f, 0.0f, 4.0f + std::sin(a) * 18.0f + pattern(i, 1) * 6.0f},
              pattern(i, 2) * 360.0f, 0.9f + pattern(i, 3) * 0.5f);
    }
    const MeshId fence = mesh(scene.app().meshes(), "film_post", post, {0.35f, 0.25f, 0.15f, 1.0f});
    // Ten posts from x = -10 to 8; the last rail ends at 10, so the fence is centred in front of
    // the fire.
    for (int i = -5; i < 5; ++i) place(scene, nullptr, "Fence", fence, {static_cast<float>(i) * 2.0f, 0.0f, -7.0f});
    const Vec3 eyes[] = {{-4.0f, 3.0f, -12.0f}, {5.0f, 2.5f, -11.0f}, {0.0f, 5.0f, -14.0f}};
    camera(scene, eyes[variant % 3], {0.5f, 1.5f, 2.0f}, 55.0f);
}

}  // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// can be kept. A name added here also needs a match in buildFilmSet.
const std::vector<std::string>& filmNames() {
    static const std::vector<std::string> names = {"train_1", "train_2", "train_3", "shelter_1", "shelter_2", "shelter_3"};
    return names;
}

// Names count from 1 and variants from 0, so "shelter_2" builds variant 1. An unknown name returns
// false and adds nothing to the scene.
bool buildFilmSet(engine::Scene& scene, const std::string& name) {
    for (int v = 0; v < 3; ++v) {
        if (name == "train_" + std::to_string(v + 1)) {
            buildTrain(scene, v);
            return true;
        }
        if (name == "shelter_" + std::to_string(v + 1)) {
            buildShelter(scene, v);
            return true;
        }
    }
    return false;
}

}  // namespace content
