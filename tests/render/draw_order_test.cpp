// The order and detail the opaque meshes are drawn in, the far ground and pine they switch to, and what a
// quad over the whole screen hides: no GL needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "content/meshes/meshes.h"
#include "content/ui_builder.h"
#include "engine/core/game_object.h"
#include "engine/render/draw_list.h"
#include "engine/render/draw_order.h"
#include "engine/render/mesh.h"
#include "engine/ui/image.h"
#include "support/test_app.h"

namespace {

using engine::MeshData;
using engine::MeshId;
using engine::Vec3;
using engine::Vec4;

MeshId boxMesh(engine::MeshRegistry& meshes, const char* name) {
    MeshData m;
    engine::MeshBuilder(m).box(Vec3(0.0f), Vec3(1.0f), Vec4(1.0f));
    return meshes.add(name, std::move(m));
}

engine::MeshBatch batchAt(const engine::MeshRegistry& meshes, MeshId mesh, const std::vector<float>& zs) {
    engine::MeshBatch b;
    b.mesh = mesh;
    b.revision = meshes.revision(mesh);
    for (float z : zs) {
        b.instances.push_back({glm::translate(engine::Mat4(1.0f), Vec3(0.0f, 0.0f, z)), Vec4(1.0f)});
        b.owners.push_back(nullptr);
    }
    return b;
}

TEST(MeshDrawPlan, NearestFirstAndFarDetailOnlyWhereTheWholeInstanceIsBeyondIt) {
    engine::MeshRegistry meshes;
    const MeshId rock = boxMesh(meshes, "rock");
    const MeshId post = boxMesh(meshes, "post");
    MeshData flat;
    engine::MeshBuilder(flat).triangle(Vec3(-0.5f, 0, 0), Vec3(0, 0.5f, 0), Vec3(0.5f, 0, 0), Vec4(1.0f));
    const MeshId farRock = meshes.add("rock:far", std::move(flat));
    meshes.setFarDetail(rock, farRock, 50.0f);

    engine::DrawList list;
    list.meshes = &meshes;
    list.hasCamera = true;
    // The rock at 49.8 reaches within 50 (its corner is 0.87 nearer), so it keeps its full detail.
    list.batches.push_back(batchAt(meshes, rock, {100.0f, 10.0f, 60.0f, 49.8f, 30.0f}));
    list.batches.push_back(batchAt(meshes, post, {200.0f, 5.0f}));

    engine::MeshDrawPlan plan;
    engine::planMeshDraws(list, plan);
    struct Expected {
        size_t batch;
        MeshId mesh;
        std::vector<size_t> instances;
    };
    const Expected expected[] = {{1, post, {1, 0}}, {0, rock, {1, 4, 3}}, {0, farRock, {2, 0}}};
    ASSERT_EQ(plan.draws.size(), std::size(expected));
    for (size_t k = 0; k < plan.draws.size(); ++k) {
        SCOPED_TRACE(k);
        const engine::MeshDraw& d = plan.draws[k];
        EXPECT_EQ(d.batch, expected[k].batch);
        EXPECT_EQ(d.mesh, expected[k].mesh);
        EXPECT_EQ(d.revision, meshes.revision(expected[k].mesh));
        ASSERT_EQ(d.count, expected[k].instances.size());
        for (size_t i = 0; i < d.count; ++i) EXPECT_EQ(plan.instanceOrder[d.firstIndex + i], expected[k].instances[i]);
    }
    EXPECT_EQ(plan.triangles, 2u * 12u + 3u * 12u + 2u * 1u);

    // Moved out of reach of the far detail's distance, everything is drawn in full.
    meshes.setFarDetail(rock, farRock, 1000.0f);
    engine::planMeshDraws(list, plan);
    ASSERT_EQ(plan.draws.size(), 2u);
    EXPECT_EQ(plan.triangles, 7u * 12u);
}

TEST(MeshDrawPlan, AFarDetailBelongsToItsMesh) {
    engine::MeshRegistry meshes;
    const MeshId near = boxMesh(meshes, "chunk");
    const MeshId far = boxMesh(meshes, "chunk:far");
    const MeshId other = boxMesh(meshes, "other");
    meshes.setFarDetail(near, near, 10.0f);  // not its own stand-in
    EXPECT_EQ(meshes.farDetail(near).mesh, engine::kNoMesh);
    meshes.setFarDetail(near, far, 10.0f);
    EXPECT_EQ(meshes.farDetail(near).mesh, far);
    EXPECT_EQ(meshes.farDetail(near).beyond, 10.0f);
    meshes.remove(near);
    EXPECT_EQ(meshes.get(far), nullptr) << "the far detail goes with its mesh";
    EXPECT_EQ(meshes.farDetail(near).mesh, engine::kNoMesh);
    EXPECT_NE(meshes.get(other), nullptr);
    EXPECT_EQ(meshes.liveCount(), 1u);
}

// A far detail may have its own: each instance takes the coarsest whose distance its whole bounds lie
// beyond; a far detail that starts no farther out than the one before it is not used.
TEST(MeshDrawPlan, ChainedFarDetailsEachTakeTheInstancesBeyondTheirDistance) {
    engine::MeshRegistry meshes;
    const MeshId tree = boxMesh(meshes, "tree");
    const MeshId far = boxMesh(meshes, "tree:far");
    const MeshId farther = boxMesh(meshes, "tree:farther");
    const MeshId nearerAgain = boxMesh(meshes, "tree:wrong");
    meshes.setFarDetail(tree, far, 50.0f);
    meshes.setFarDetail(far, farther, 120.0f);
    meshes.setFarDetail(farther, nearerAgain, 80.0f);

    engine::DrawList list;
    list.meshes = &meshes;
    list.hasCamera = true;
    // A unit box reaches 0.87 towards the camera: 50.5 is still near, 120.5 still only far.
    list.batches.push_back(batchAt(meshes, tree, {300.0f, 10.0f, 121.0f, 50.5f, 51.0f, 120.5f, 60.0f}));
    engine::MeshDrawPlan plan;
    engine::planMeshDraws(list, plan);
    struct Expected {
        MeshId mesh;
        std::vector<size_t> instances;
    };
    const Expected expected[] = {{tree, {1, 3}}, {far, {4, 6, 5}}, {farther, {2, 0}}};
    ASSERT_EQ(plan.draws.size(), std::size(expected));
    for (size_t k = 0; k < plan.draws.size(); ++k) {
        SCOPED_TRACE(k);
        const engine::MeshDraw& d = plan.draws[k];
        EXPECT_EQ(d.batch, 0u);
        EXPECT_EQ(d.mesh, expected[k].mesh);
        ASSERT_EQ(d.count, expected[k].instances.size());
        for (size_t i = 0; i < d.count; ++i) EXPECT_EQ(plan.instanceOrder[d.firstIndex + i], expected[k].instances[i]);
    }
    // Removing the mesh removes its whole chain.
    meshes.remove(tree);
    EXPECT_EQ(meshes.liveCount(), 0u);
}

// The far ground: one big cell for 2 x 2 cells (4 x 4 farther out), on the samples, the same colours on
// average, the track where it was, and skirts hanging outwards along every edge.
TEST(Meshes, FarGroundHasAQuarterOfTheFacesTheSameColoursAndSkirtedEdges) {
    struct Case {
        int samplesX, samplesZ;
        int merge = 2;
    };
    for (const Case c : {Case{21, 21}, Case{12, 7}, Case{21, 21, 4}, Case{12, 7, 4}}) {
        SCOPED_TRACE(std::to_string(c.samplesX) + "x" + std::to_string(c.samplesZ) + " by " + std::to_string(c.merge));
        content::meshes::HeightGrid grid;
        grid.samplesX = c.samplesX;
        grid.samplesZ = c.samplesZ;
        grid.spacing = 2.0f;
        grid.originX = -float(c.samplesX - 1);
        grid.originZ = 10.0f;
        grid.height = [](int ix, int iz) { return 0.3f * std::sin(float(ix) * 0.7f) + 0.2f * float(iz % 3); };
        constexpr float kSkirt = 1.0f;
        const MeshData fine = content::meshes::terrain(grid, 0.0f, 8.0f);
        const MeshData far = c.merge == 2 ? content::meshes::farTerrain(grid, 0.0f, 8.0f, kSkirt)
                                          : content::meshes::farTerrain(grid, 0.0f, 8.0f, kSkirt, c.merge);
        const int bigX = (c.samplesX - 1 + c.merge - 1) / c.merge, bigZ = (c.samplesZ - 1 + c.merge - 1) / c.merge;
        const size_t skirts = 2u * 2u * static_cast<size_t>(bigX + bigZ);
        ASSERT_EQ(far.triangleCount(), static_cast<size_t>(bigX * bigZ * 2) + skirts);

        auto meanColor = [](const MeshData& m, size_t faces) {
            Vec4 sum(0.0f);
            float area = 0.0f;
            for (size_t i = 0; i < faces * 3; i += 3) {
                const Vec3 a = m.vertices[i].position, b = m.vertices[i + 1].position, d = m.vertices[i + 2].position;
                const float s = 0.5f * std::abs(glm::cross(b - a, d - a).y);
                sum += m.vertices[i].color * s;
                area += s;
            }
            return sum / area;
        };
        const size_t top = far.triangleCount() - skirts;
        const Vec4 fineMean = meanColor(fine, fine.triangleCount()), farMean = meanColor(far, top);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(farMean[k], fineMean[k], 0.01f) << "channel " << k;

        const float cx = grid.originX + float(c.samplesX - 1) * grid.spacing * 0.5f;
        const float cz = grid.originZ + float(c.samplesZ - 1) * grid.spacing * 0.5f;
        for (size_t i = 0; i < far.vertices.size(); i += 3) {
            const engine::Vertex& v = far.vertices[i];
            const Vec3 a = v.position, b = far.vertices[i + 1].position, d = far.vertices[i + 2].position;
            const Vec3 facing = glm::cross(b - a, d - a);
            const Vec3 middle = (a + b + d) / 3.0f;
            if (i < top * 3) {
                EXPECT_GT(facing.y, 0.0f) << "faces up";
                for (const Vec3& p : {a, b, d}) {
                    const int ix = int(std::lround((p.x - grid.originX) / grid.spacing));
                    const int iz = int(std::lround((p.z - grid.originZ) / grid.spacing));
                    EXPECT_TRUE(ix % c.merge == 0 || ix == c.samplesX - 1) << ix;
                    EXPECT_TRUE(iz % c.merge == 0 || iz == c.samplesZ - 1) << iz;
                    EXPECT_FLOAT_EQ(p.y, grid.height(ix, iz));
                }
                if (std::abs(middle.x) < 0.5f) {
                    EXPECT_GT(v.color.x, v.color.y) << "the track stays dirt";
                }
                if (std::abs(middle.x) > 8.0f) {
                    EXPECT_LT(v.color.x, v.color.y) << "grass stays grass";
                }
            } else {
                EXPECT_NEAR(std::max({a.y, b.y, d.y}) - std::min({a.y, b.y, d.y}), kSkirt, 0.7f) << "hangs down";
                EXPECT_NEAR(facing.y, 0.0f, 1e-4f) << "upright";
                for (int k = 0; k < 3; ++k) EXPECT_EQ(far.vertices[i + k].normal, Vec3(0.0f, 1.0f, 0.0f)) << "lit as the ground";
                EXPECT_GT(glm::dot(Vec3(facing.x, 0.0f, facing.z), Vec3(middle.x - cx, 0.0f, middle.z - cz)), 0.0f)
                    << "turned outwards";
            }
        }
    }
}

// The far pine is the pine less its flat undersides and the trunk's top, and the registry hands it out as
// the pine's far detail.
TEST(Meshes, FarPineKeepsEverySideAndDropsOnlyTheFlatEnds) {
    const MeshData near = content::meshes::tree(), far = content::meshes::farTree();
    auto key = [](const MeshData& m, size_t i) {
        std::vector<float> k;
        for (size_t c = 0; c < 3; ++c)
            for (float v : {m.vertices[i + c].position.x, m.vertices[i + c].position.y, m.vertices[i + c].position.z})
                k.push_back(std::round(v * 1000.0f));
        return k;
    };
    std::set<std::vector<float>> nearFaces;
    for (size_t i = 0; i < near.vertices.size(); i += 3) nearFaces.insert(key(near, i));
    for (size_t i = 0; i < far.vertices.size(); i += 3) EXPECT_TRUE(nearFaces.count(key(far, i))) << "face " << i / 3;
    size_t flat = 0;
    for (size_t i = 0; i < near.vertices.size(); i += 3)
        if (std::abs(near.vertices[i].normal.y) > 0.999f) ++flat;
    EXPECT_EQ(near.triangleCount() - far.triangleCount(), flat);
    EXPECT_EQ(flat, 6u + 3u * 7u);
    EXPECT_NEAR(far.bounds().radius, near.bounds().radius, 1e-4f);

    engine::MeshRegistry meshes;
    const MeshId pine = content::meshes::treeMesh(meshes);
    EXPECT_EQ(content::meshes::treeMesh(meshes), pine);
    const engine::MeshRegistry::FarDetail d = meshes.farDetail(pine);
    ASSERT_NE(d.mesh, engine::kNoMesh);
    EXPECT_EQ(d.beyond, content::meshes::kFarTreeBeyond);
    EXPECT_EQ(meshes.get(d.mesh)->triangleCount(), far.triangleCount());
    EXPECT_EQ(meshes.liveCount(), 2u);
}

// Only a plain, opaque quad over the whole screen hides what is drawn before it; the last such quad counts,
// and what comes after it still shows.
TEST(OpaqueScreenCover, OnlyTheLastOpaquePlainQuadOverTheWholeScreenHidesWhatCameBefore) {
    struct Layer {
        const char* name;
        Vec4 color;
        bool fullScreen = true;
        const char* picture = nullptr;
    };
    struct Case {
        const char* what;
        std::vector<Layer> layers;  // drawn in this order, a label on top of them all
        const char* cover;          // the layer whose quad hides the rest, or none
    };
    const Vec4 black{0.0f, 0.0f, 0.0f, 1.0f};
    const Case cases[] = {
        {"opaque backdrop", {{"Backdrop", black}}, "Backdrop"},
        {"translucent backdrop", {{"Backdrop", {0.0f, 0.0f, 0.0f, 0.99f}}}, nullptr},
        {"opaque but not the whole screen", {{"Box", black, false}}, nullptr},
        {"a picture, which may be see-through", {{"Picture", black, true, "screen_damage"}}, nullptr},
        {"the later of two", {{"First", black}, {"Box", black, false}, {"Second", {0.3f, 0.2f, 0.1f, 1.0f}}}, "Second"},
        {"a translucent one over an opaque one", {{"First", black}, {"Veil", {1.0f, 0.0f, 0.0f, 0.5f}}}, "First"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TestApp t;
        engine::Scene& s = t.scene();
        engine::GameObject& window = content::makeWindow(s, "Window");
        for (const Layer& l : c.layers) {
            engine::Image* img = nullptr;
            if (l.fullScreen)
                img = content::makePanel(s, window, l.name, l.color).getComponent<engine::Image>();
            else
                img = &content::makeImage(s, window, l.name, {{0.5f, 0.5f}, {0.0f, 0.0f}, {600.0f, 400.0f}}, l.color);
            if (l.picture) img->setPictureName(l.picture);
        }
        content::makeLabel(s, window, "Label", "ON TOP", {{0.5f, 0.5f}, {0.0f, 0.0f}, {300.0f, 80.0f}}, 40);
        const engine::DrawList list = engine::buildDrawList(s, {1280.0f, 720.0f});
        const std::optional<uint32_t> cover = engine::opaqueScreenCover(list);
        if (!c.cover) {
            EXPECT_FALSE(cover.has_value());
            continue;
        }
        ASSERT_TRUE(cover.has_value());
        const auto layer = std::find_if(list.uiElements.begin(), list.uiElements.end(),
                                        [&](const engine::UiElement& e) { return e.object->name() == c.cover; });
        ASSERT_NE(layer, list.uiElements.end());
        EXPECT_EQ(*cover, layer->firstVertex);
        EXPECT_LT(*cover, list.uiElements.back().firstVertex) << "the label on top is not hidden";
    }
}

}  // namespace
