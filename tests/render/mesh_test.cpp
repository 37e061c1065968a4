// Mesh building: face normals and their winding (the GPU culls by it), the registry, and the ground.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "content/meshes/meshes.h"
#include "engine/render/mesh.h"

namespace {

using engine::MeshBuilder;
using engine::MeshData;
using engine::Vec3;
using engine::Vec4;

// Every face of a convex solid must face away from its centre, with cross(b - a, c - a) as its normal.
TEST(Meshes, ConvexShapesHaveOutwardFlatNormals) {
    // The sign test below works with any point inside the solid as the centre, because the line
    // from such a point to a face's middle runs to the outer side of that face's plane. That is
    // why the cone, 1.5 high, can share the frustum's centre at y 0.5.
    struct Case {
        const char* what;
        Vec3 center;
        std::function<void(MeshBuilder&)> build;
    };
    const Case cases[] = {
        {"box", {1, 2, 3}, [](MeshBuilder& b) { b.box({1, 2, 3}, {2, 1, 0.5f}, Vec4(1)); }},
        {"turned box", {0, 1, 0},
         [](MeshBuilder& b) { b.box({0, 1, 0}, {1, 2, 3}, Vec4(1), engine::eulerToQuat({30, 45, 10})); }},
        {"tapered box", {0, 0, 0}, [](MeshBuilder& b) { b.taperedBox({0, 0, 0}, {1, 1, 1}, {0.5f, 0.7f}, Vec4(1)); }},
        {"cone", {0, 0.5f, 0}, [](MeshBuilder& b) { b.cone({0, 0, 0}, 1.0f, 0.0f, 1.5f, 7, Vec4(1)); }},
        {"frustum", {0, 0.5f, 0}, [](MeshBuilder& b) { b.cone({0, 0, 0}, 1.0f, 0.6f, 1.0f, 6, Vec4(1)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshData m;
        MeshBuilder b(m);
        c.build(b);
        // The smallest closed solid has four triangles. Without this check an empty mesh would
        // skip the loop below and pass.
        ASSERT_GT(m.triangleCount(), 3u);
        // The loop reads the vertices in threes, so a leftover vertex would make i + 1 or i + 2
        // run past the end.
        ASSERT_EQ(m.vertices.size() % 3, 0u);
        for (size_t i = 0; i < m.vertices.size(); i += 3) {
            const auto &a = m.vertices[i], &v1 = m.vertices[i + 1], &v2 = m.vertices[i + 2];
            // A triangle with no area has a zero cross product, which normalizes to NaN and fails
            // the comparison below. A cone whose sides still had a second triangle at the
            // zero-radius tip would be caught this way.
            const Vec3 n = glm::normalize(glm::cross(v1.position - a.position, v2.position - a.position));
            EXPECT_NEAR(glm::dot(n, a.normal), 1.0f, 1e-4f);
            // Flat shading needs the same normal on all three corners, so this compares exactly.
            EXPECT_EQ(a.normal, v1.normal);
            EXPECT_EQ(a.normal, v2.normal);
            const Vec3 faceCenter = (a.position + v1.position + v2.position) / 3.0f;
            EXPECT_GT(glm::dot(n, faceCenter - c.center), 0.0f) << "face " << i / 3 << " points inwards";
        }
    }
}

TEST(Meshes, RegistryIdsAreNeverReusedAndUpdatesBumpTheRevision) {
    engine::MeshRegistry r;
    MeshData one;
    MeshBuilder(one).box(Vec3(0), Vec3(1), Vec4(1));
    const engine::MeshId a = r.add("a", one);
    EXPECT_EQ(r.find("a"), a);
    const uint32_t rev = r.revision(a);
    // An empty mesh is a valid update: the id stays in use and only its contents change.
    EXPECT_TRUE(r.update(a, MeshData{}));
    EXPECT_GT(r.revision(a), rev);
    r.remove(a);
    EXPECT_EQ(r.get(a), nullptr);
    // Removing a mesh frees its name too, which lets "a" be added again below.
    EXPECT_EQ(r.find("a"), engine::kNoMesh);
    EXPECT_FALSE(r.update(a, one));
    const engine::MeshId b = r.add("a", one);
    EXPECT_NE(b, a);
    // The old id must stay dead although its name is in use again.
    EXPECT_EQ(r.get(a), nullptr);
    EXPECT_NE(r.get(b), nullptr);
}

// A level's ground comes and goes with every load: a day of loads must hold no more slots than the most
// meshes alive at once, and still never hand out an id twice, also past a slot's last generation.
TEST(Meshes, MeshesThatComeAndGoReuseTheirSlotsUnderNewIds) {
    engine::MeshRegistry r;
    MeshData one;
    MeshBuilder(one).box(Vec3(0), Vec3(1), Vec4(1));
    const engine::MeshId kept = r.add("kept", one);
    // The mesh that stays is in the set from the start, so no later id may equal it either.
    std::set<engine::MeshId> seen{kept};
    std::vector<engine::MeshId> stale;
    constexpr int kLoads = 20000;  // more loads than a slot has generations
    for (int load = 0; load < kLoads; ++load) {
        engine::MeshId level[3];
        for (int i = 0; i < 3; ++i) {
            level[i] = r.add("ground:" + std::to_string(i), one);
            ASSERT_NE(level[i], engine::kNoMesh);
            // insert reports false for an id already in the set. By the end the set holds 1 + 3 *
            // 20000 = 60001 ids.
            ASSERT_TRUE(seen.insert(level[i]).second) << "id " << level[i] << " handed out twice, load " << load;
        }
        for (engine::MeshId id : level) r.remove(id);
        // Keeps one dead id from every thousandth load, 20 in all, to try again after their slots
        // have had many other meshes.
        if (load % 1000 == 0) stale.push_back(level[0]);
    }
    // One slot for the kept mesh and up to two for each of the three ground meshes, 7 in all: a
    // slot out of generations has to give way to a fresh one. Without reuse the count would be
    // 60001.
    EXPECT_LE(r.slotCount(), 1u + 3u * 2u);
    EXPECT_EQ(r.liveCount(), 1u);
    EXPECT_NE(r.get(kept), nullptr);
    EXPECT_EQ(r.find("kept"), kept);
    for (engine::MeshId id : stale) {
        EXPECT_EQ(r.get(id), nullptr);
        EXPECT_FALSE(r.update(id, one));
        EXPECT_EQ(r.name(id), "");
    }
    // Removing a stale id again leaves the slot's present mesh alone.
    const engine::MeshId now = r.add("ground:0", one);
    // These ids all belonged to "ground:0" meshes, so one of them may name the very slot that the
    // new mesh now fills.
    for (engine::MeshId id : stale) r.remove(id);
    EXPECT_NE(r.get(now), nullptr);
}

TEST(Meshes, GroundFollowsTheHeightsWithADirtTrackOnTheRoute) {
    content::meshes::HeightGrid grid;
    // Samples are grid points, not cells: 41 by 21 samples make 40 by 20 cells, and with the
    // spacing of 2 they span x -40 to 40 and z -20 to 20.
    grid.samplesX = 41;
    grid.samplesZ = 21;
    grid.spacing = 2.0f;
    grid.originX = -40.0f;
    grid.originZ = -20.0f;
    // Flat for ix 17 to 23, which is x -6 to 6, and sloping outside. The jump at the edge, from 0
    // to 2.4 at ix 24 and iz 0, gives steep faces that must still point up.
    grid.height = [](int ix, int iz) { return std::abs(ix - 20) < 4 ? 0.0f : 0.1f * float(ix + iz); };
    const float routeX = 0.0f;
    const MeshData m = content::meshes::terrain(grid, routeX, 8.0f);
    ASSERT_EQ(m.triangleCount(), 40u * 20u * 2u);
    int track = 0, grass = 0;
    for (size_t i = 0; i < m.vertices.size(); i += 3) {
        const auto& v = m.vertices[i];
        // Each vertex sits on its sample.
        const int ix = static_cast<int>(std::lround((v.position.x - grid.originX) / grid.spacing));
        // Turns the position back into its sample index: z 4 gives (4 + 20) / 2 = 12. Rounding
        // absorbs float error.
        const int iz = static_cast<int>(std::lround((v.position.z - grid.originZ) / grid.spacing));
        EXPECT_FLOAT_EQ(v.position.y, grid.height(ix, iz));
        EXPECT_GT(v.normal.y, 0.0f) << "ground faces up";
        // The triangle's middle decides where it belongs. In the cell from x 0 to 2 the two
        // middles lie at 0.67 and 1.33, so one triangle per cell beside the route counts as track.
        const float x = (v.position.x + m.vertices[i + 1].position.x + m.vertices[i + 2].position.x) / 3.0f;
        const bool brown = v.color.x > v.color.y;
        if (std::abs(x - routeX) < 1.0f) {
            EXPECT_TRUE(brown) << "track at x " << x;
            ++track;
        }
        // Triangles between 1 and 6 from the route are not judged, so the track's edge may fall
        // anywhere in between.
        if (std::abs(x - routeX) > 6.0f) {
            EXPECT_FALSE(brown) << "grass at x " << x;
            ++grass;
        }
    }
    // Shows that both colour checks really ran.
    EXPECT_GT(track, 0);
    EXPECT_GT(grass, track);
    EXPECT_TRUE(content::meshes::terrain(content::meshes::HeightGrid{}, 0.0f, 8.0f).vertices.empty());
}

TEST(Meshes, CharacterMeshesStandOnTheGroundAtTheirSize) {
    struct Case {
        const char* what;
        MeshData mesh;
        float minTop, maxTop;
    };
    const Case cases[] = {
        {"horse", content::meshes::horse(content::meshes::Coat::Bay), 1.7f, 2.1f},
        {"standing zombie", content::meshes::zombie(content::meshes::ZombiePose::Standing), 1.7f, 1.9f},
        {"crawling zombie", content::meshes::zombie(content::meshes::ZombiePose::Crawling), 0.4f, 0.7f},
        {"tree", content::meshes::tree(), 6.0f, 8.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty mesh leaves these start values in place and fails the check for the ground.
        float low = 1e9f, high = -1e9f;
        for (const auto& v : c.mesh.vertices) {
            low = std::min(low, v.position.y);
            high = std::max(high, v.position.y);
        }
        EXPECT_NEAR(low, 0.0f, 0.05f);
        EXPECT_GE(high, c.minTop);
        EXPECT_LE(high, c.maxTop);
    }
}

}  // namespace
