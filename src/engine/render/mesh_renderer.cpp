#include "engine/render/mesh_renderer.h"

namespace engine {

void MeshRenderer::destroyed() {
    if (ownsMesh) MeshRegistry::global().remove(mesh);
    mesh = kNoMesh;
}

}  // namespace engine
