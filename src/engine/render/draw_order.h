#pragma once
// The order and the detail in which a frame's opaque meshes are drawn, worked out on the CPU from the draw
// list: nearest first, so that what is hidden fails the depth test before its pixels are shaded, and each
// instance drawn with the coarsest of its mesh's far details (a chain: a far detail may have its own)
// whose distance the whole instance lies beyond.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/render/mesh.h"

namespace engine {

struct DrawList;

// One instanced draw: some instances of one batch, with the batch's mesh or its far detail.
struct MeshDraw {
    size_t batch = 0;  // in DrawList::batches
    MeshId mesh = kNoMesh;
    uint32_t revision = 0;
    size_t firstIndex = 0;  // into MeshDrawPlan::instanceOrder
    size_t count = 0;
    float nearest = 0.0f;  // from the camera to the nearest instance's centre
};

// The mesh and at most this many far details below it are drawn; a chain goes no deeper.
inline constexpr int kMaxDetailLevels = 4;

struct MeshDrawPlan {
    std::vector<MeshDraw> draws;       // nearest first
    std::vector<size_t> instanceOrder;  // each draw's instances, as indices into its batch, nearest first
    size_t triangles = 0;               // every draw's, each instance counted

    void clear();

private:
    friend void planMeshDraws(const DrawList& list, MeshDrawPlan& plan);
    std::vector<float> distances_;
    std::vector<uint8_t> level_;  // per instance of the batch at hand
};

// Distances are from the camera to the centre of an instance's bounds: the ground chunk under the camera
// would come first by the front of its bounding sphere, before the horse that hides most of it.
void planMeshDraws(const DrawList& list, MeshDrawPlan& plan);

// The first UI vertex of the last quad in the UI stream that paints the whole screen opaque (a loading
// screen's backdrop): nothing drawn before it, the scene included, can show. None when no quad does.
std::optional<uint32_t> opaqueScreenCover(const DrawList& list);

}  // namespace engine
