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
        const MeshRegistry::FarDetail far = meshes.farDetail(b.mesh);
        plan.distances_.resize(b.instances.size());
        plan.far_.clear();
        MeshDraw near{bi, b.mesh, b.revision, plan.instanceOrder.size(), 0, kNowhere};
        MeshDraw away{bi, far.mesh, meshes.revision(far.mesh), 0, 0, kNowhere};
        for (size_t i = 0; i < b.instances.size(); ++i) {
            const Mat4& model = b.instances[i].model;
            const float d = glm::length(Vec3(model * Vec4(local.center, 1.0f)) - list.cameraPosition);
            plan.distances_[i] = d;
            bool isFar = false;
            if (far.mesh != kNoMesh) {
                const float scale =
                    std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
                isFar = d - local.radius * scale >= far.beyond;
            }
            (isFar ? plan.far_ : plan.instanceOrder).push_back(i);
            MeshDraw& to = isFar ? away : near;
            ++to.count;
            to.nearest = std::min(to.nearest, d);
        }
        const float* dist = plan.distances_.data();
        auto nearer = [dist](size_t x, size_t y) { return dist[x] < dist[y]; };
        std::stable_sort(plan.instanceOrder.begin() + static_cast<ptrdiff_t>(near.firstIndex), plan.instanceOrder.end(), nearer);
        std::stable_sort(plan.far_.begin(), plan.far_.end(), nearer);
        away.firstIndex = plan.instanceOrder.size();
        plan.instanceOrder.insert(plan.instanceOrder.end(), plan.far_.begin(), plan.far_.end());
        for (const MeshDraw& d : {near, away}) {
            if (d.count == 0) continue;
            plan.draws.push_back(d);
            if (const MeshData* data = meshes.get(d.mesh)) plan.triangles += data->triangleCount() * d.count;
        }
    }
    std::stable_sort(plan.draws.begin(), plan.draws.end(),
                     [](const MeshDraw& a, const MeshDraw& b) { return a.nearest < b.nearest; });
}

}  // namespace engine
