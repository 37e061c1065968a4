/*
 * Turns a frame's mesh batches into sorted instanced draws, and separately finds the last UI quad
 * that hides everything before it. For each batch the plan measures its instances, gives each a
 * detail level, then writes one draw per level in use together with that draw's slice of
 * instanceOrder. The final sort moves only the draws; the slices stay put because each draw
 * carries its own firstIndex and count.
 */
#include "engine/render/draw_order.h"

#include <algorithm>
#include <limits>

#include "engine/render/draw_list.h"

namespace engine {

void MeshDrawPlan::clear() {
    draws.clear();
    instanceOrder.clear();
    triangles = 0;
}

void planMeshDraws(const DrawList& list, MeshDrawPlan& plan) {
    plan.clear();
    if (!list.meshes) return;
    const MeshRegistry& meshes = *list.meshes;
    constexpr float kNowhere = std::numeric_limits<float>::max();
    for (size_t bi = 0; bi < list.batches.size(); ++bi) {
        const MeshBatch& b = list.batches[bi];
        if (b.instances.empty()) continue;
        const Bounds local = meshes.bounds(b.mesh);
        // The batch's mesh, then each coarser stand-in that starts farther out than the one before.
        MeshDraw levels[kMaxDetailLevels];
        float beyond[kMaxDetailLevels];
        int levelCount = 1;
        levels[0] = {bi, b.mesh, b.revision, 0, 0, kNowhere};
        beyond[0] = 0.0f;
        // A detail that starts no farther out than the one before ends the chain, so a chain that
        // loops back on itself ends too. The level search below relies on `beyond` strictly
        // ascending.
        for (MeshRegistry::FarDetail far = meshes.farDetail(b.mesh);
             far.mesh != kNoMesh && levelCount < kMaxDetailLevels && far.beyond > beyond[levelCount - 1];
             far = meshes.farDetail(far.mesh)) {
            levels[levelCount] = {bi, far.mesh, meshes.revision(far.mesh), 0, 0, kNowhere};
            beyond[levelCount++] = far.beyond;
        }
        plan.distances_.resize(b.instances.size());
        plan.level_.resize(b.instances.size());
        for (size_t i = 0; i < b.instances.size(); ++i) {
            const Mat4& model = b.instances[i].model;
            const float d = glm::length(Vec3(model * Vec4(local.center, 1.0f)) - list.cameraPosition);
            plan.distances_[i] = d;
            int level = 0;
            if (levelCount > 1) {
                const float scale =
                    std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
                // The radius is stretched by the longest model axis, so uneven scaling cannot make
                // the sphere too small. With d = 50, radius 2 and scale 3, nearest is 44: against
                // distances 0, 40 and 60 that picks level 1.
                const float nearest = d - local.radius * scale;
                while (level + 1 < levelCount && nearest >= beyond[level + 1]) ++level;
            }
            plan.level_[i] = static_cast<uint8_t>(level);
            MeshDraw& to = levels[level];
            ++to.count;
            to.nearest = std::min(to.nearest, d);
        }
        const float* dist = plan.distances_.data();
        auto nearer = [dist](size_t x, size_t y) { return dist[x] < dist[y]; };
        for (int level = 0; level < levelCount; ++level) {
            MeshDraw& d = levels[level];
            if (d.count == 0) continue;
            // This draw's slice is the tail of instanceOrder at this point, which is why sorting
            // from firstIndex to the end leaves earlier draws alone.
            d.firstIndex = plan.instanceOrder.size();
            for (size_t i = 0; i < b.instances.size(); ++i)
                if (plan.level_[i] == level) plan.instanceOrder.push_back(i);
            std::stable_sort(plan.instanceOrder.begin() + static_cast<ptrdiff_t>(d.firstIndex), plan.instanceOrder.end(), nearer);
            plan.draws.push_back(d);
            if (const MeshData* data = meshes.get(d.mesh)) plan.triangles += data->triangleCount() * d.count;
        }
    }
    std::stable_sort(plan.draws.begin(), plan.draws.end(),
                     [](const MeshDraw& a, const MeshDraw& b) { return a.nearest < b.nearest; });
}

std::optional<uint32_t> opaqueScreenCover(const DrawList& list) {
    // The UI stream is whole quads, six corners each: bottom-left, bottom-right, top-right, bottom-left,
    // top-right, top-left. A plain shape without rounded corners is drawn in its colour, so alpha 1 is
    // opaque.
    const std::vector<UiVertex>& v = list.uiVertices;
    const Vec2 screen = list.screenSize;
    // Walks backwards so that the latest cover wins: with 18 vertices and the middle quad
    // covering, the result is 6.
    for (size_t q = v.size() / 6; q-- > 0;) {
        const UiVertex* c = &v[q * 6];
        bool plain = true;
        for (int k = 0; k < 6 && plain; ++k)
            plain = c[k].mode == kUiShape && c[k].radius <= 0.0f && c[k].color.w >= 1.0f;
        if (!plain) continue;
        const Vec2 lo = c[0].position, hi = c[2].position;
        // Corners 0 and 2 span the rectangle and the others must match it exactly, so a rotated or
        // skewed quad is not taken for a cover.
        const bool quad = c[1].position == Vec2(hi.x, lo.y) && c[3].position == lo && c[4].position == hi &&
                          c[5].position == Vec2(lo.x, hi.y);
        if (quad && lo.x <= 0.0f && lo.y <= 0.0f && hi.x >= screen.x && hi.y >= screen.y)
            return static_cast<uint32_t>(q * 6);
    }
    return std::nullopt;
}

}  // namespace engine
