// The CPU half of the renderer: what a frame draws, worked out from the scene without any GL.
#include <gtest/gtest.h>

#include <set>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "content/meshes/meshes.h"
#include "content/horse_templates.h"
#include "content/zombie_templates.h"
#include "content/ui_builder.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/draw_list.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/render_settings.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "render_support.h"
#include "support/test_app.h"

namespace {

using engine::GameObject;
using engine::MeshRenderer;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

// Most tests build a small scene, call buildDrawList and read the returned list: mesh batches, UI
// elements, particles, lighting, the culled count and the number of draw calls. A list is a
// snapshot, so a test that changes the scene builds a new one before checking again. Meshes made
// by cubeMesh go into the app's registry and are removed by the test that added them. The later
// tests use horse templates or a full level, where they also check which meshes are shared and
// which leave with their scene.
const Vec2 kScreen{1280.0f, 720.0f};

// Every name gives an id of its own for the same white box, so batches are told apart by mesh id
// and not by shape. The caller removes the id when done.
engine::MeshId cubeMesh(engine::MeshRegistry& meshes, const std::string& name) {
    engine::MeshData m;
    engine::MeshBuilder(m).box(Vec3(0.0f), Vec3(1.0f), Vec4(1.0f));
    return meshes.add(name, std::move(m));
}

// The renderer gets only a mesh; its tint stays at the default unless a test sets it.
GameObject& meshObject(engine::Scene& scene, const std::string& name, engine::MeshId mesh, Vec3 at,
                       GameObject* parent = nullptr) {
    GameObject& o = scene.createObject(name, parent);
    o.transform().setPosition(at);
    o.addComponent<MeshRenderer>().mesh = mesh;
    return o;
}

// The camera is not rotated, so it looks along +Z and visible things belong at a larger z than the
// camera's.
GameObject& camera(engine::Scene& scene, Vec3 at = Vec3(0.0f)) {
    GameObject& cam = scene.createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.transform().setPosition(at);
    cam.addComponent<engine::Camera>();
    return cam;
}

TEST(DrawList, IdenticalMeshesShareOneInstancedBatchWithTheirOwnPlacesAndTints) {
    testing_support::TestApp t;
    engine::Scene& s = t.scene();
    camera(s);
    const engine::MeshId rock = cubeMesh(t.app->meshes(), "test_rock"), post = cubeMesh(t.app->meshes(), "test_post");
    // Five rocks and three posts: with different counts, mixed-up batches cannot pass.
    for (int i = 0; i < 5; ++i) meshObject(s, "Rock_" + std::to_string(i), rock, {float(i), 0.0f, 10.0f});
    for (int i = 0; i < 3; ++i) meshObject(s, "Post_" + std::to_string(i), post, {0.0f, float(i), 12.0f});
    // One odd tint among the five must not split the batch, so tint has to be stored per instance.
    s.findObject("Rock_2")->getComponent<MeshRenderer>()->tint = {1.0f, 0.0f, 0.0f, 1.0f};

    engine::DrawList list = engine::buildDrawList(s, kScreen);
    ASSERT_EQ(list.batches.size(), 2u);
    const engine::MeshBatch* rocks = list.batchOf(rock);
    ASSERT_NE(rocks, nullptr);
    ASSERT_EQ(rocks->instances.size(), 5u);
    ASSERT_EQ(list.batchOf(post)->instances.size(), 3u);
    // instances and owners run in parallel: entry i of one describes entry i of the other. Looking
    // the object up through owners makes the check independent of the order in which the scene was
    // walked.
    for (size_t i = 0; i < rocks->instances.size(); ++i) {
        // The fourth column of the model matrix is the translation.
        const Vec3 placed{rocks->instances[i].model[3]};
        EXPECT_EQ(placed, rocks->owners[i]->transform().position());
        EXPECT_EQ(rocks->instances[i].tint, rocks->owners[i]->getComponent<MeshRenderer>()->tint);
    }
    // Sky and two batches, nothing else.
    EXPECT_EQ(list.drawCalls(), 3);
    t.app->meshes().remove(rock);
    t.app->meshes().remove(post);
}

// Each case hides one thing in its own way; only the untouched control object and window are drawn.
TEST(DrawList, HiddenObjectsAndInactiveWindowsAreNotDrawn) {
    struct Case {
        const char* what;
        bool hidesUi;  // else it hides the mesh
        // Runs once the scene is complete and just before the list is built; each case touches
        // only the argument it needs.
        std::function<void(GameObject& meshObj, GameObject& window, GameObject& image)> hide;
    };
    const std::vector<Case> cases = {
        {"object inactive", false, [](GameObject& m, GameObject&, GameObject&) { m.setActive(false); }},
        {"parent inactive", false, [](GameObject& m, GameObject&, GameObject&) { m.parent()->setActive(false); }},
        {"renderer disabled", false,
         [](GameObject& m, GameObject&, GameObject&) { m.getComponent<MeshRenderer>()->setEnabled(false); }},
        {"mesh removed from the registry", false,
         [](GameObject& m, GameObject&, GameObject&) {
             // The renderer stays enabled and keeps its id, which no longer leads to a mesh; such
             // an instance must be skipped.
             m.scene().app().meshes().remove(m.getComponent<MeshRenderer>()->mesh);
         }},
        {"window inactive", true, [](GameObject&, GameObject& w, GameObject&) { w.setActive(false); }},
        {"image disabled", true,
         [](GameObject&, GameObject&, GameObject& i) { i.getComponent<engine::Image>()->setEnabled(false); }},
        {"image fully transparent", true,
         [](GameObject&, GameObject&, GameObject& i) { i.getComponent<engine::Image>()->setAlpha(0.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new app for every case, so nothing hidden by one case carries over to the next.
        testing_support::TestApp t;
        engine::Scene& s = t.scene();
        camera(s);
        // Target and control use different meshes, so each has its own batch and can be looked up
        // alone.
        const engine::MeshId mesh = cubeMesh(t.app->meshes(), "hidden_case"), other = cubeMesh(t.app->meshes(), "control");
        // This parent exists for the case that deactivates the parent instead of the object.
        GameObject& group = s.createObject("Group");
        GameObject& hiddenMesh = meshObject(s, "Target", mesh, {0, 0, 5}, &group);
        GameObject& control = meshObject(s, "Control", other, {0, 0, 6});
        GameObject& window = content::makeWindow(s, "Window");
        GameObject& panel = content::makePanel(s, window, "Panel", {0.2f, 0.2f, 0.2f, 1.0f});
        GameObject& controlWindow = content::makeWindow(s, "OtherWindow");
        GameObject& controlPanel = content::makePanel(s, controlWindow, "Panel", {0.5f, 0.2f, 0.2f, 1.0f});
        const bool uiCase = c.hidesUi;

        c.hide(hiddenMesh, window, panel);
        engine::DrawList list = engine::buildDrawList(s, kScreen);

        const engine::MeshBatch* target = list.batchOf(mesh);
        // A missing batch and an empty one both count as not drawn.
        const bool meshDrawn = target && !target->instances.empty();
        // The mesh must be drawn exactly when the case hides UI. The panel check below is the
        // mirror image, so hiding one kind must leave the other visible.
        EXPECT_EQ(meshDrawn, uiCase);
        ASSERT_NE(list.batchOf(other), nullptr);
        EXPECT_EQ(list.batchOf(other)->owners.front(), &control);
        EXPECT_EQ(list.elementsOf(panel).empty(), uiCase);
        EXPECT_EQ(list.elementsOf(controlPanel).size(), 1u);
        // In the registry case the id has already been removed by hide, so this second removal has
        // to be harmless.
        t.app->meshes().remove(mesh);
        t.app->meshes().remove(other);
    }
}

TEST(DrawList, CameraLightsAndSkyComeFromTheScene) {
    testing_support::TestApp t;
    engine::Scene& s = t.scene();
    GameObject& cam = camera(s, {1.0f, 2.0f, 3.0f});
    auto& c = *cam.getComponent<engine::Camera>();
    c.fieldOfView = 40.0f;
    c.nearClip = 0.5f;
    GameObject& sun = s.createObject("Directional Light");
    sun.addComponent<engine::DirectionalLight>();
    sun.transform().setEulerAngles({50.0f, -30.0f, 0.0f});
    GameObject& player = s.createObject("Player");
    // The flashlight has no rotation of its own and inherits this quarter turn, which swings its
    // forward from +Z to +X. Its local offset moves the light but not its direction.
    player.transform().setEulerAngles({0.0f, 90.0f, 0.0f});
    GameObject& flash = s.createObject("FlashLight", &player);
    flash.addComponent<engine::SpotLight>();
    flash.transform().setLocalPosition({0.0f, 0.0f, -0.7f});

    engine::DrawList day = engine::buildDrawList(s, kScreen);
    ASSERT_TRUE(day.hasCamera);
    EXPECT_EQ(day.cameraPosition, Vec3(1.0f, 2.0f, 3.0f));
    // The camera looks down +Z: a point ahead ends up in front of GL's camera (negative view z), centred.
    const engine::Vec4 ahead = day.projection * day.view * engine::Vec4(1.0f, 2.0f, 13.0f, 1.0f);
    // The point (1, 2, 13) lies ten units straight ahead of the camera at (1, 2, 3), so x and y
    // come out as 0 after the division by w.
    EXPECT_NEAR(ahead.x / ahead.w, 0.0f, 1e-4f);
    EXPECT_NEAR(ahead.y / ahead.w, 0.0f, 1e-4f);
    EXPECT_GT(ahead.w, 0.0f);
    // The field of view is vertical and in degrees: 40 gives a half angle of 20, and 1 / tan(20°)
    // is about 2.75.
    EXPECT_NEAR(day.projection[1][1], 1.0f / std::tan(glm::radians(20.0f)), 1e-4f);
    EXPECT_TRUE(day.lighting.sun);
    // The dot product of two unit vectors is 1 only when they point the same way.
    EXPECT_NEAR(glm::dot(day.lighting.sunDirection, sun.transform().forward()), 1.0f, 1e-5f);
    EXPECT_TRUE(day.lighting.spot);
    EXPECT_NEAR(glm::dot(day.lighting.spotDirection, Vec3(1.0f, 0.0f, 0.0f)), 1.0f, 1e-5f);
    EXPECT_FALSE(day.lighting.nightSky);

    // Night as the game controller sets it: no sun, dark ambient, the night sky, fog into the dark.
    auto& lighting = engine::RenderSettings::of(s);
    lighting.ambientColor = {0.2f, 0.2f, 0.2f, 0.0f};
    lighting.nightSky = true;
    sun.setActive(false);
    engine::DrawList night = engine::buildDrawList(s, kScreen);
    EXPECT_FALSE(night.lighting.sun);
    EXPECT_TRUE(night.lighting.nightSky);
    EXPECT_EQ(night.lighting.ambient, Vec3(0.2f));
    // Fog takes the horizon's colour, so distant objects fade into the sky without a visible edge.
    EXPECT_EQ(night.lighting.fogColor, night.lighting.skyHorizon);
    // Compares with the list built before the settings changed, which still holds the daytime
    // colours.
    EXPECT_LT(glm::length(night.lighting.skyHorizon), glm::length(day.lighting.skyHorizon) * 0.5f);

    // No camera at all: only the UI would be drawn.
    cam.setActive(false);
    // Without a camera even the sky is left out, and this scene has no UI, so the count below is
    // 0.
    EXPECT_FALSE(engine::buildDrawList(s, kScreen).hasCamera);
    EXPECT_EQ(engine::buildDrawList(s, kScreen).drawCalls(), 0);
}

TEST(DrawList, ButtonsShowPressedAndNotPressableLooks) {
    testing_support::TestApp t;
    engine::Scene& s = t.scene();
    GameObject& window = content::makeWindow(s, "Window");
    engine::Button& b = content::makeButton(s, window, "Go", "GO", {{0.5f, 0.5f}, {0.0f, 0.0f}, {200.0f, 80.0f}}, [] {});
    // Builds a new list on each call to pick up the button's current state. The button must give
    // exactly one element; if there is none, the -1 colour avoids reading the front of an empty
    // result.
    auto colourNow = [&] {
        engine::DrawList list = engine::buildDrawList(s, kScreen);
        auto e = list.elementsOf(b.gameObject());
        EXPECT_EQ(e.size(), 1u);
        return e.empty() ? Vec4(-1.0f) : e.front()->color;
    };
    const Vec4 normal = colourNow();
    b.setPressed(true);
    const Vec4 pressed = colourNow();
    // Released before it is disabled, so the greyed look is measured without the pressed one mixed
    // in.
    b.setPressed(false);
    b.setInteractable(false);
    const Vec4 greyed = colourNow();

    using P = render_test::Pixels;
    // Pressed must be at least a fifth darker than normal.
    EXPECT_LT(P::luminance(pressed), P::luminance(normal) * 0.8f);
    // The spread between the strongest and weakest channel: (0.2, 0.6, 0.3) gives 0.4, a pure grey
    // gives 0.
    auto saturation = [](const Vec4& c) { return std::max({c.x, c.y, c.z}) - std::min({c.x, c.y, c.z}); };
    // Strictly less, so the normal button must have some colour: with a grey one both sides would
    // be 0 and the check would fail.
    EXPECT_LT(saturation(greyed), saturation(normal) * 0.3f);
    EXPECT_LT(greyed.w, normal.w);
}

TEST(DrawList, ParticlesAreDrawnOnlyWhenThereAreSome) {
    testing_support::TestApp t;
    engine::Scene& s = t.scene();
    camera(s);
    // The single call is the sky; an empty particle buffer must not add one.
    EXPECT_EQ(engine::buildDrawList(s, kScreen).drawCalls(), 1);
    engine::ParticleBuffer::of(s).add({{0.0f, 1.0f, 5.0f}, 0.2f, {1.0f, 0.5f, 0.0f, 1.0f}});
    engine::ParticleBuffer::of(s).add({{0.5f, 1.0f, 5.0f}, 0.2f, {1.0f, 0.5f, 0.0f, 1.0f}});
    engine::DrawList list = engine::buildDrawList(s, kScreen);
    EXPECT_EQ(list.particles.size(), 2u);
    // Two particles share one call: sky plus particles makes 2.
    EXPECT_EQ(list.drawCalls(), 2);
}

TEST(DrawList, GameSceneIsDressedAndDrawnInFewCalls) {
    render_test::GameRun game;
    game.play(1);
    engine::Scene& s = game.scene();

    engine::DrawList list = engine::buildDrawList(s, kScreen);
    EXPECT_TRUE(list.hasCamera);
    // The limit holds only with instancing, since the trees alone would exceed it if each were
    // drawn separately.
    EXPECT_LE(list.drawCalls(), 100);
    // Hundreds of trees in one draw; every active zombie drawn; the ground drawn.
    const engine::MeshBatch* trees = list.batchOf(content::meshes::treeMesh(game.app->meshes()));
    ASSERT_NE(trees, nullptr);
    EXPECT_GT(trees->instances.size(), 100u);
    // Zombies come in body parts; every zombie has one torso.
    const engine::MeshBatch* zombies = list.batchOf(content::zombiePartMesh(game.app->meshes(), "Torso"));
    ASSERT_NE(zombies, nullptr);
    size_t activeZombies = 0;
    for (const auto& root : s.roots())
        root->visit(false, [&](const GameObject& o) {
            // The comparison adds 1 for a match and 0 otherwise; returning true lets the walk go
            // on into the children.
            activeZombies += o.tag() == "Zombie";
            return true;
        });
    // Equality also means that no active zombie is culled from the opening view.
    EXPECT_EQ(zombies->instances.size(), activeZombies);
    EXPECT_GT(activeZombies, 0u);
    // The ground in chunks: those ahead drawn, those behind the rider left out.
    size_t groundDrawn = 0;
    // rfind with position 0 tests for a prefix, so any name starting with GroundChunk_ counts.
    for (const engine::MeshBatch& b : list.batches)
        for (const GameObject* o : b.owners) groundDrawn += o->name().rfind("GroundChunk_", 0) == 0;
    const size_t groundChunks = s.findObject("Terrain")->childCount();
    EXPECT_GT(groundDrawn, 0u);
    // Strictly fewer than the terrain's children, so at least one chunk must have been left out.
    EXPECT_LT(groundDrawn, groundChunks);
    EXPECT_GT(list.culled, 0u);
}

// What the camera cannot see is left out before it reaches the GPU; what it can see never is.
TEST(DrawList, InstancesOutOfViewOrDeepInFogAreCulled) {
    struct Case {
        const char* what;
        Vec3 at;
        // Two rows share the place (60, 0, 10) and differ only in scale, 1 against 120, so culling
        // has to use an object's extent and not just its centre.
        float scale;
        bool drawn;
    };
    const Case cases[] = {
        {"straight ahead", {0, 0, 10}, 1.0f, true},
        {"behind the camera", {0, 0, -10}, 1.0f, false},
        {"far off to the side", {60, 0, 10}, 1.0f, false},
        {"centre off to the side, big enough to reach in", {60, 0, 10}, 120.0f, true},
        {"above the view", {0, 40, 10}, 1.0f, false},
        {"beyond the fog", {0, 0, 300}, 1.0f, false},
        {"at the near edge of the fog's reach", {0, 0, 150}, 1.0f, true},
    };
    testing_support::TestApp t;
    engine::Scene& s = t.scene();
    camera(s);
    // With this density, density times distance is 3.6 for the object at 300 and 1.8 for the one
    // at 150, which puts them on opposite sides of the fog cut.
    engine::RenderSettings::of(s).fogDensity = 0.012f;
    const engine::MeshId mesh = cubeMesh(t.app->meshes(), "cull_cube");
    std::vector<GameObject*> objects;
    for (const Case& c : cases) {
        GameObject& o = meshObject(s, c.what, mesh, c.at);
        o.transform().setLocalScale(Vec3(c.scale));
        // Kept in the order of the table, so objects[i] belongs to cases[i] below.
        objects.push_back(&o);
    }
    engine::DrawList list = engine::buildDrawList(s, kScreen);
    const engine::MeshBatch* batch = list.batchOf(mesh);
    // Some rows stay visible, so the batch must exist even though others are dropped from it.
    ASSERT_NE(batch, nullptr);
    size_t expectedCulled = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const bool drawn = std::find(batch->owners.begin(), batch->owners.end(), objects[i]) != batch->owners.end();
        EXPECT_EQ(drawn, cases[i].drawn);
        // Adds 1 for each row not expected to be drawn: behind, to the side, above and beyond the
        // fog make 4.
        expectedCulled += !cases[i].drawn;
    }
    // The reported count must match exactly, so an instance cannot be dropped without being
    // counted, nor counted twice.
    EXPECT_EQ(list.culled, expectedCulled);
    t.app->meshes().remove(mesh);
}

TEST(DrawList, EachHorseIsDrawnOnceFromItsOwnCoatsParts) {
    testing_support::TestApp t;
    engine::Scene& s = t.scene();
    const std::vector<engine::Template> horses = content::makeHorseTemplates();
    ASSERT_EQ(horses.size(), 2u);
    GameObject& first = s.instantiate(horses[0]);
    // Placed three units to the side so that the two horses do not overlap.
    GameObject& second = s.instantiate(horses[1], {3.0f, 0.0f, 0.0f}, engine::kIdentityQuat);
    std::vector<std::set<engine::MeshId>> meshes;
    for (GameObject* root : {&first, &second}) {
        SCOPED_TRACE(root->name());
        // The parts carry the meshes, so the animator can move them; no whole-horse copy on top.
        EXPECT_EQ(root->find("Model")->getComponent<MeshRenderer>(), nullptr);
        // A set, because several parts of one horse may use the same mesh; at least four different
        // ones are required.
        std::set<engine::MeshId> ids;
        for (MeshRenderer* r : root->getComponentsInChildren<MeshRenderer>()) ids.insert(r->mesh);
        EXPECT_GE(ids.size(), 4u);
        meshes.push_back(ids);
    }
    // The two sets must not overlap: one common id would mean that a part of one horse is drawn
    // with the other's coat.
    for (engine::MeshId id : meshes[0]) EXPECT_EQ(meshes[1].count(id), 0u) << "coats share a mesh";
}

TEST(DrawList, ALevelsGroundLeavesTheRegistryWithTheLevel) {
    render_test::GameRun game;
    game.play(1);
    // Counted with the level loaded, so it includes the level's own meshes as well as the shared
    // ones.
    const size_t before = game.app->meshes().liveCount();
    std::vector<engine::MeshId> owned;
    std::set<engine::MeshId> shared;
    for (MeshRenderer* r : game.scene().findComponents<MeshRenderer>(true)) {
        // ownsMesh separates meshes that must go away with their renderer from those that several
        // objects use.
        if (r->ownsMesh)
            owned.push_back(r->mesh);
        else
            shared.insert(r->mesh);
    }
    ASSERT_FALSE(owned.empty());
    // All owned ids must be live first, or the null results after the scene change would prove
    // nothing.
    for (engine::MeshId id : owned) EXPECT_NE(game.app->meshes().get(id), nullptr);
    // The level's renderers are gone after this, so only the copied ids are used from here on.
    game.app->scenes().loadNow("MainMenu");
    for (engine::MeshId id : owned) EXPECT_EQ(game.app->meshes().get(id), nullptr);
    // Only the shared meshes (horse, zombie parts, trees, guns) stay, registered once for good.
    EXPECT_FALSE(shared.empty());
    // At most, not exactly: with 60 live and 40 owned, no more than 20 may remain. A menu that
    // added meshes of its own without others leaving would break this.
    EXPECT_LE(game.app->meshes().liveCount(), before - owned.size());
}

}  // namespace
