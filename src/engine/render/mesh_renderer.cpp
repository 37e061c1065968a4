/*
 * Lists mesh renderers while they are enabled, and on destruction takes a mesh they own out of the
 * registry.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/core/app.h"
#include "engine/core/members.h"

namespace engine {

void MeshRenderer::enabled() { Members<MeshRenderer>::join(*this); }
void MeshRenderer::disabled() { Members<MeshRenderer>::leave(*this); }

void MeshRenderer::destroyed() {
    if (ownsMesh) app().meshes().remove(mesh);
    mesh = kNoMesh;
}

}  // namespace engine
