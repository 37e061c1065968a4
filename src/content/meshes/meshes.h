#pragma once
// The game's procedural low-poly meshes: flat-shaded, coloured per vertex, built in code.
#include <functional>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace content::meshes {

enum class Coat { Bay, Grey };
enum class ZombiePose { Standing, Crawling };

// The ridden horse, facing +Z, its origin on the ground kHorseSaddleZ behind the saddle (where the game
// carries it: 1.1 m back from the rider). Built for the first-person view: the neck and head sit low in
// front of a camera 2.2 m up, with the ears just below the line of sight.
inline constexpr float kHorseSaddleZ = 1.05f;
engine::MeshData horse(Coat coat);
// A zombie in one piece: 1.8 m tall standing, arms reaching forward; origin at the feet, facing +Z.
engine::MeshData zombie(ZombiePose pose);
// A pine of about 7 m: a trunk and three stacked cones; origin at the foot of the trunk.
engine::MeshData tree();
// The pine from afar: the same sides without the flat undersides of its cones (and the trunk's top). From
// `kFarTreeBeyond` on, an underside seen from below the eye is a sliver mostly under a pixel high.
engine::MeshData farTree();
inline constexpr float kFarTreeBeyond = 60.0f;

// Samples of a height field, in the local space of the object that will carry the mesh.
struct HeightGrid {
    int samplesX = 0;
    int samplesZ = 0;
    float spacing = 1.0f;
    float originX = 0.0f;  // local x, z of sample (0, 0)
    float originZ = 0.0f;
    std::function<float(int, int)> height;
    // Where sample (0, 0) is in the whole field, when this grid is one chunk of it: keeps the colour
    // patchwork seamless from chunk to chunk.
    int firstX = 0;
    int firstZ = 0;
};

// The grid cut into chunks of at most `cells` x `cells` cells (sharing their edge samples), so that the
// renderer can leave out the ground behind the camera.
std::vector<HeightGrid> chunks(const HeightGrid& grid, int cells);

// Grass-green ground with a brown dirt track along x = routeX (inside the flat band), each face slightly
// varied in colour for the low-poly look.
engine::MeshData terrain(const HeightGrid& grid, float routeX, float flatHalfWidth);
// The same ground seen from afar: `merge` x `merge` cells as one, each face the mean colour of the faces
// it stands for, with a skirt `skirtDepth` deep along the edges to close the gaps to a finer neighbour.
engine::MeshData farTerrain(const HeightGrid& grid, float routeX, float flatHalfWidth, float skirtDepth, int merge = 2);

// The registered shared meshes, added on first use; the pine with its far detail.
engine::MeshId horseMesh(engine::MeshRegistry& registry, Coat coat);
engine::MeshId treeMesh(engine::MeshRegistry& registry);

// Colours the tests and the scenery agree on.
inline const engine::Vec4 kGrass{0.31f, 0.5f, 0.2f, 1.0f};
inline const engine::Vec4 kDirt{0.45f, 0.34f, 0.22f, 1.0f};
inline constexpr float kTrackHalfWidth = 2.4f;

}  // namespace content::meshes
