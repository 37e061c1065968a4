#include "content/meshes/meshes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace content::meshes {

using engine::MeshBuilder;
using engine::MeshData;
using engine::Quat;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

namespace {

Quat pitch(float degrees) { return engine::angleAxis(degrees, Vec3(1.0f, 0.0f, 0.0f)); }
Quat roll(float degrees) { return engine::angleAxis(degrees, Vec3(0.0f, 0.0f, 1.0f)); }

// A stable 0..1 value per grid cell, so the ground's patchwork is the same every run.
float hash01(int x, int z, int salt) {
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(z) * 19349663u ^
                 static_cast<uint32_t>(salt) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xffffu) / 65535.0f;
}

Vec4 shade(const Vec4& c, float k) { return {c.x * k, c.y * k, c.z * k, c.w}; }

// An upright frustum squashed by `scale`, turned by `rotation` about its base and set down at `base`:
// rounded low-poly limbs, necks and heads.
void limb(MeshData& out, const Vec3& base, float radiusBottom, float radiusTop, float length, Vec3 scale,
          const Quat& rotation, const Vec4& color) {
    MeshData part;
    MeshBuilder(part).cone(Vec3(0.0f), radiusBottom, radiusTop, length, 6, color);
    MeshBuilder b(out);
    for (size_t i = 0; i < part.vertices.size(); i += 3) {
        Vec3 p[3];
        for (int k = 0; k < 3; ++k) p[k] = base + rotation * (part.vertices[i + k].position * scale);
        b.triangle(p[0], p[1], p[2], color);  // normals follow the squashed faces
    }
}

}  // namespace

MeshData horse(Coat coat) {
    const Vec4 body = coat == Coat::Bay ? Vec4(0.36f, 0.2f, 0.1f, 1.0f) : Vec4(0.6f, 0.6f, 0.58f, 1.0f);
    const Vec4 mane = coat == Coat::Bay ? Vec4(0.1f, 0.07f, 0.05f, 1.0f) : Vec4(0.36f, 0.36f, 0.38f, 1.0f);
    const Vec4 muzzle = coat == Coat::Bay ? Vec4(0.25f, 0.14f, 0.08f, 1.0f) : Vec4(0.42f, 0.42f, 0.44f, 1.0f);
    const Vec4 hoof{0.09f, 0.08f, 0.07f, 1.0f};
    const Vec4 saddle{0.24f, 0.13f, 0.07f, 1.0f};

    MeshData m;
    MeshBuilder b(m);
    // Barrel and chest, the saddle on top.
    b.taperedBox({0.0f, 1.12f, -0.3f}, {0.62f, 0.7f, 1.8f}, {0.92f, 0.95f}, body);
    b.box({0.0f, 1.5f, -0.1f}, {0.66f, 0.08f, 0.6f}, saddle);
    b.taperedBox({0.0f, 1.18f, 0.62f}, {0.56f, 0.72f, 0.5f}, {0.85f, 0.8f}, body, pitch(-10.0f));
    // The neck rises forward from the withers to the poll at about 60 degrees from upright, the mane
    // along its crest: from the saddle this is most of what the rider sees.
    const Quat neckTilt = pitch(62.0f);
    const Vec3 withers{0.0f, 1.3f, 0.7f};
    limb(m, withers, 0.24f, 0.15f, 1.0f, {0.72f, 1.0f, 1.0f}, neckTilt, body);
    b.box(withers + neckTilt * Vec3(0.0f, 0.46f, -0.19f), {0.035f, 0.86f, 0.05f}, mane, neckTilt);
    // Head reaching forward and down from the poll, darker at the muzzle, ears pricked.
    const Vec3 poll = withers + neckTilt * Vec3(0.0f, 0.95f, 0.0f);
    const Quat headTilt = pitch(112.0f);
    limb(m, poll + headTilt * Vec3(0.0f, -0.06f, 0.0f), 0.15f, 0.1f, 0.62f, {0.85f, 1.0f, 1.05f}, headTilt, body);
    limb(m, poll + headTilt * Vec3(0.0f, 0.52f, 0.0f), 0.11f, 0.09f, 0.14f, {0.85f, 1.0f, 1.05f}, headTilt, muzzle);
    b.box(poll + Vec3(0.0f, 0.1f, 0.06f), {0.06f, 0.05f, 0.14f}, mane);  // forelock
    for (float side : {-1.0f, 1.0f}) {
        b.cone(poll + Vec3(side * 0.075f, 0.06f, -0.03f), 0.045f, 0.0f, 0.17f, 4, shade(body, 0.8f));
        // Legs: forelegs under the chest, hind legs under the quarters, hooves at the ground.
        for (float z : {0.6f, -1.0f}) {
            b.taperedBox({side * 0.2f, 0.45f, z}, {0.14f, 0.9f, 0.16f}, {1.25f, 1.2f}, body);
            b.box({side * 0.2f, 0.05f, z + 0.02f}, {0.16f, 0.1f, 0.18f}, hoof);
        }
    }
    // The tail.
    b.taperedBox({0.0f, 1.1f, -1.24f}, {0.14f, 0.7f, 0.12f}, {1.6f, 1.4f}, mane, pitch(-20.0f));
    // Built around the saddle; the game carries the horse by a point behind the rider.
    for (engine::Vertex& v : m.vertices) v.position.z += kHorseSaddleZ;
    return m;
}

MeshData zombie(ZombiePose pose) {
    const Vec4 skin{0.47f, 0.56f, 0.4f, 1.0f};
    const Vec4 shirt{0.36f, 0.31f, 0.26f, 1.0f};
    const Vec4 trousers{0.2f, 0.22f, 0.3f, 1.0f};
    const Vec4 shoes{0.12f, 0.1f, 0.09f, 1.0f};
    const Vec4 eyes{0.75f, 0.12f, 0.08f, 1.0f};

    MeshData m;
    MeshBuilder b(m);
    if (pose == ZombiePose::Standing) {
        for (float side : {-1.0f, 1.0f}) {
            b.box({side * 0.12f, 0.45f, 0.0f}, {0.17f, 0.86f, 0.19f}, trousers, roll(side * 3.0f));
            b.box({side * 0.12f, 0.04f, 0.04f}, {0.18f, 0.08f, 0.28f}, shoes);
            // Arms held out towards whatever it wants to eat.
            b.box({side * 0.3f, 1.36f, 0.28f}, {0.12f, 0.12f, 0.58f}, shirt, pitch(-8.0f));
            b.box({side * 0.3f, 1.4f, 0.62f}, {0.1f, 0.1f, 0.16f}, skin, pitch(-8.0f));
        }
        b.taperedBox({0.0f, 1.17f, 0.03f}, {0.46f, 0.64f, 0.26f}, {1.12f, 1.05f}, shirt, pitch(8.0f));
        b.box({0.0f, 1.55f, 0.08f}, {0.12f, 0.1f, 0.12f}, skin);
        b.box({0.0f, 1.68f, 0.11f}, {0.24f, 0.27f, 0.25f}, skin, pitch(12.0f));
        for (float side : {-1.0f, 1.0f}) b.box({side * 0.06f, 1.7f, 0.245f}, {0.05f, 0.035f, 0.02f}, eyes, pitch(12.0f));
    } else {
        // Dragging itself along the ground, head up, arms clawing ahead.
        b.box({0.0f, 0.22f, 0.05f}, {0.46f, 0.26f, 0.66f}, shirt, pitch(-6.0f));
        for (float side : {-1.0f, 1.0f}) {
            b.box({side * 0.12f, 0.12f, -0.62f}, {0.17f, 0.17f, 0.8f}, trousers);
            b.box({side * 0.3f, 0.14f, 0.62f}, {0.12f, 0.12f, 0.6f}, shirt, pitch(10.0f));
            b.box({side * 0.3f, 0.06f, 0.96f}, {0.1f, 0.08f, 0.14f}, skin);
        }
        b.box({0.0f, 0.42f, 0.5f}, {0.24f, 0.26f, 0.25f}, skin, pitch(-20.0f));
        for (float side : {-1.0f, 1.0f}) b.box({side * 0.06f, 0.45f, 0.63f}, {0.05f, 0.035f, 0.02f}, eyes, pitch(-20.0f));
    }
    return m;
}

namespace {

MeshData pine(bool closed) {
    const Vec4 bark{0.3f, 0.2f, 0.12f, 1.0f};
    const Vec4 needles{0.12f, 0.3f, 0.14f, 1.0f};
    MeshData m;
    MeshBuilder b(m);
    b.cone({0.0f, 0.0f, 0.0f}, 0.24f, 0.18f, 1.7f, 6, bark, false, closed);
    b.cone({0.0f, 1.3f, 0.0f}, 1.9f, 0.0f, 2.8f, 7, needles, closed);
    b.cone({0.0f, 2.9f, 0.0f}, 1.5f, 0.0f, 2.5f, 7, shade(needles, 1.08f), closed);
    b.cone({0.0f, 4.4f, 0.0f}, 1.0f, 0.0f, 2.4f, 7, shade(needles, 1.16f), closed);
    return m;
}

}  // namespace

MeshData tree() { return pine(true); }

MeshData farTree() { return pine(false); }

namespace {

// The ground's faces: two per cell, each its own colour: the track in the middle of the flat band with a
// ragged edge, grass elsewhere, a little lighter on the rises. Face 0 of a cell is the one on the
// (0, 1) corner's side of its diagonal, face 1 the one on the (1, 0) corner's side.
struct GroundFaces {
    const HeightGrid& grid;
    float routeX;
    float trackEdge;

    GroundFaces(const HeightGrid& g, float route, float flatHalfWidth)
        : grid(g), routeX(route), trackEdge(std::min(kTrackHalfWidth, std::max(flatHalfWidth, 0.5f))) {}

    Vec3 point(int ix, int iz) const {
        return Vec3(grid.originX + static_cast<float>(ix) * grid.spacing, grid.height(ix, iz),
                    grid.originZ + static_cast<float>(iz) * grid.spacing);
    }
    Vec4 color(int ix, int iz, int t) const {
        const Vec3 c = t == 0 ? (point(ix, iz) + point(ix, iz + 1) + point(ix + 1, iz + 1)) / 3.0f
                              : (point(ix, iz) + point(ix + 1, iz + 1) + point(ix + 1, iz)) / 3.0f;
        const float fromRoute = std::abs(c.x - routeX);
        const int hx = ix + grid.firstX, hz = iz + grid.firstZ;
        const float jitter = hash01(hx, hz, t);
        Vec4 color;
        if (fromRoute < trackEdge - 0.6f + jitter * 1.0f) {
            color = shade(kDirt, 0.92f + 0.16f * hash01(hx, hz, t + 7));
        } else {
            const float rise = std::clamp(c.y * 0.05f, -0.1f, 0.12f);
            color = shade(kGrass, 0.9f + 0.18f * hash01(hx, hz, t + 3) + rise);
        }
        color.w = 1.0f;
        return color;
    }
};

}  // namespace

MeshData terrain(const HeightGrid& grid, float routeX, float flatHalfWidth) {
    MeshData m;
    if (grid.samplesX < 2 || grid.samplesZ < 2 || !grid.height) return m;
    MeshBuilder b(m);
    m.vertices.reserve(static_cast<size_t>(grid.samplesX - 1) * (grid.samplesZ - 1) * 6);
    const GroundFaces faces(grid, routeX, flatHalfWidth);
    for (int iz = 0; iz + 1 < grid.samplesZ; ++iz) {
        for (int ix = 0; ix + 1 < grid.samplesX; ++ix) {
            const Vec3 p00 = faces.point(ix, iz), p10 = faces.point(ix + 1, iz), p01 = faces.point(ix, iz + 1),
                       p11 = faces.point(ix + 1, iz + 1);
            b.triangle(p00, p01, p11, faces.color(ix, iz, 0));
            b.triangle(p00, p11, p10, faces.color(ix, iz, 1));
        }
    }
    return m;
}

MeshData farTerrain(const HeightGrid& grid, float routeX, float flatHalfWidth, float skirtDepth, int merge) {
    MeshData m;
    if (grid.samplesX < 2 || grid.samplesZ < 2 || !grid.height) return m;
    merge = std::max(merge, 1);
    MeshBuilder b(m);
    const GroundFaces faces(grid, routeX, flatHalfWidth);
    const int cellsX = grid.samplesX - 1, cellsZ = grid.samplesZ - 1;
    const int bigX = (cellsX + merge - 1) / merge, bigZ = (cellsZ + merge - 1) / merge;
    // Per big cell, the colours of its faces: each the mean of the fine faces whose middle it holds.
    std::vector<Vec4> colors(static_cast<size_t>(bigX) * bigZ * 2, Vec4(0.0f));
    auto colorOf = [&](int cx, int cz, int t) -> Vec4& { return colors[(static_cast<size_t>(cz) * bigX + cx) * 2 + t]; };
    for (int cz = 0; cz < bigZ; ++cz) {
        for (int cx = 0; cx < bigX; ++cx) {
            const int x0 = cx * merge, z0 = cz * merge, w = std::min(merge, cellsX - x0), h = std::min(merge, cellsZ - z0);
            Vec4 sum[2] = {Vec4(0.0f), Vec4(0.0f)};
            for (int iz = z0; iz < z0 + h; ++iz) {
                for (int ix = x0; ix < x0 + w; ++ix) {
                    for (int t = 0; t < 2; ++t) {
                        // The fine face's middle in the big cell's unit square.
                        const float u = (static_cast<float>(ix - x0) + (t == 0 ? 1.0f : 2.0f) / 3.0f) / static_cast<float>(w);
                        const float v = (static_cast<float>(iz - z0) + (t == 0 ? 2.0f : 1.0f) / 3.0f) / static_cast<float>(h);
                        const Vec4 c = faces.color(ix, iz, t);
                        sum[v >= u ? 0 : 1] += Vec4(c.x, c.y, c.z, 1.0f);
                    }
                }
            }
            for (int t = 0; t < 2; ++t) {
                const Vec4 mean = sum[t].w > 0.0f ? sum[t] / sum[t].w : faces.color(x0, z0, t);
                colorOf(cx, cz, t) = {mean.x, mean.y, mean.z, 1.0f};
            }
        }
    }
    auto corner = [&](int cx, int cz) { return faces.point(std::min(cx * merge, cellsX), std::min(cz * merge, cellsZ)); };
    for (int cz = 0; cz < bigZ; ++cz) {
        for (int cx = 0; cx < bigX; ++cx) {
            const Vec3 p00 = corner(cx, cz), p10 = corner(cx + 1, cz), p01 = corner(cx, cz + 1), p11 = corner(cx + 1, cz + 1);
            b.triangle(p00, p01, p11, colorOf(cx, cz, 0));
            b.triangle(p00, p11, p10, colorOf(cx, cz, 1));
        }
    }
    // A skirt hanging from every edge, turned outwards: where a finer neighbour's edge dips below this
    // one's straight edge, the gap shows ground instead of sky. Lit as the ground it continues.
    const Vec3 down{0.0f, skirtDepth, 0.0f};
    auto skirt = [&](const Vec3& a, const Vec3& c, const Vec4& color) {
        b.quad(a, c, c - down, a - down, color);
        for (size_t i = m.vertices.size() - 6; i < m.vertices.size(); ++i) m.vertices[i].normal = Vec3(0.0f, 1.0f, 0.0f);
    };
    for (int cx = 0; cx < bigX; ++cx) {
        skirt(corner(cx, 0), corner(cx + 1, 0), colorOf(cx, 0, 1));                          // facing -z
        skirt(corner(cx + 1, bigZ), corner(cx, bigZ), colorOf(cx, bigZ - 1, 0));             // facing +z
    }
    for (int cz = 0; cz < bigZ; ++cz) {
        skirt(corner(bigX, cz), corner(bigX, cz + 1), colorOf(bigX - 1, cz, 1));             // facing +x
        skirt(corner(0, cz + 1), corner(0, cz), colorOf(0, cz, 0));                           // facing -x
    }
    return m;
}

std::vector<HeightGrid> chunks(const HeightGrid& grid, int cells) {
    std::vector<HeightGrid> out;
    if (grid.samplesX < 2 || grid.samplesZ < 2 || !grid.height) return out;
    cells = std::max(cells, 1);
    for (int z0 = 0; z0 + 1 < grid.samplesZ; z0 += cells) {
        for (int x0 = 0; x0 + 1 < grid.samplesX; x0 += cells) {
            HeightGrid c;
            c.samplesX = std::min(cells, grid.samplesX - 1 - x0) + 1;
            c.samplesZ = std::min(cells, grid.samplesZ - 1 - z0) + 1;
            c.spacing = grid.spacing;
            c.originX = grid.originX + static_cast<float>(x0) * grid.spacing;
            c.originZ = grid.originZ + static_cast<float>(z0) * grid.spacing;
            c.firstX = grid.firstX + x0;
            c.firstZ = grid.firstZ + z0;
            c.height = [h = grid.height, x0, z0](int ix, int iz) { return h(ix + x0, iz + z0); };
            out.push_back(std::move(c));
        }
    }
    return out;
}

engine::MeshId horseMesh(engine::MeshRegistry& registry, Coat coat) {
    if (coat == Coat::Bay) return registry.shared("horse_bay", [] { return horse(Coat::Bay); });
    return registry.shared("horse_grey", [] { return horse(Coat::Grey); });
}

engine::MeshId treeMesh(engine::MeshRegistry& registry) {
    const engine::MeshId near = registry.shared("tree_pine", &tree);
    if (registry.farDetail(near).mesh == engine::kNoMesh)
        registry.setFarDetail(near, registry.shared("tree_pine:far", &farTree), kFarTreeBeyond);
    return near;
}

}  // namespace content::meshes
