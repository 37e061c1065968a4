#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace engine {

// Draws a mesh of the MeshRegistry at this object's transform. Renderers of one mesh are drawn together in
// one instanced draw, each with its own tint (multiplied into the vertex colours).
class MeshRenderer : public Component {
public:
    MeshId mesh = kNoMesh;
    Vec4 tint{1.0f};
    // The mesh is this renderer's alone (a level's terrain): it leaves the registry with the renderer.
    bool ownsMesh = false;

    void enabled() override;
    void disabled() override;
    void destroyed() override;
};

}  // namespace engine
