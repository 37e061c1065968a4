#pragma once
// A mesh drawn into a picture on the CPU: the shop's gun pictures are made from the guns' own models when
// the shop is built, the same way with a window or without one.
#include "engine/core/math.h"
#include "engine/render/mesh.h"
#include "engine/render/picture_library.h"

namespace engine {

struct MeshPictureView {
    int width = 256;
    int height = 128;
    // The mesh is turned by this before it is looked at along +Z (x right, y up), fitted to the picture
    // with `margin` pixels round it, orthographic.
    Quat rotation = kIdentityQuat;
    int margin = 6;
    Vec3 lightDirection{0.4f, -0.6f, 0.7f};  // the way the light travels, after the rotation
    float ambient = 0.45f;
    Vec4 background{0.0f, 0.0f, 0.0f, 0.0f};
};

// Flat-shaded, depth-tested, faces turned away culled. An empty mesh gives the background alone.
PictureLibrary::Picture drawMeshPicture(const MeshData& mesh, const MeshPictureView& view);

}  // namespace engine
