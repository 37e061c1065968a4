/*
 * Supplies forest props as templates whose geometry is built in code from cones and boxes. A
 * function per prop hands a key and a build callback to mesh(), which passes them on to the mesh
 * registry, and piece() wraps such a function in a template that creates the object. Geometry is
 * requested only when a template runs, because the registry is reached through the scene.
 * forestTemplates() groups the templates into lists and keeps them for the rest of the program.
 */
#include "content/forest_templates.h"

#include <cmath>
#include <functional>
#include <string>

#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"

namespace content {

namespace {

using engine::MeshBuilder;
using engine::MeshData;
using engine::Vec3;
using engine::Vec4;

// The tints further down multiply these colours per channel with a last factor of 1, so alpha
// stays 1: kPine's green of 0.36 becomes 0.432 at 1.2.
const Vec4 kBark{0.36f, 0.25f, 0.16f, 1.0f};
const Vec4 kPine{0.16f, 0.36f, 0.2f, 1.0f};
const Vec4 kLeaf{0.3f, 0.5f, 0.2f, 1.0f};
const Vec4 kWood{0.5f, 0.36f, 0.22f, 1.0f};
const Vec4 kDarkWood{0.33f, 0.23f, 0.14f, 1.0f};
const Vec4 kIron{0.3f, 0.3f, 0.32f, 1.0f};
const Vec4 kStone{0.5f, 0.5f, 0.48f, 1.0f};

// The name is the registry's key, so two different props must not use the same one. The inner
// lambda copies build because the parameter may refer to a temporary that ends with the call.
engine::MeshId mesh(engine::MeshRegistry& registry, const std::string& name, const std::function<void(MeshBuilder&)>& build) {
    return registry.shared(name, [build] {
        MeshData data;
        MeshBuilder b(data);
        build(b);
        return data;
    });
}

// Sizes are at scale 1; the generator scales trees 2 to 3 times and grass to a fraction.
engine::MeshId tallPine(engine::MeshRegistry& r) {
    return mesh(r, "forest_pine_tall", [](MeshBuilder& b) {
        b.cone({0, 0, 0}, 0.12f, 0.08f, 1.0f, 6, kBark);
        // Each foliage cone starts below the top of the part under it (0.8 against 1.0, 1.5
        // against 2.2, 2.1 against 2.7), so no gap shows between them.
        b.cone({0, 0.8f, 0}, 0.9f, 0.0f, 1.4f, 7, kPine);
        b.cone({0, 1.5f, 0}, 0.7f, 0.0f, 1.2f, 7, kPine * Vec4(1.1f, 1.1f, 1.1f, 1.0f));
        b.cone({0, 2.1f, 0}, 0.5f, 0.0f, 1.0f, 7, kPine * Vec4(1.2f, 1.2f, 1.2f, 1.0f));
    });
}
engine::MeshId roundTree(engine::MeshRegistry& r) {
    return mesh(r, "forest_round_tree", [](MeshBuilder& b) {
        b.cone({0, 0, 0}, 0.14f, 0.1f, 1.3f, 6, kBark);
        // The crown spans heights 1.25 to 2.35 and the slab under it 1.05 to 1.35, so they overlap
        // and hide the trunk's top at 1.3.
        b.taperedBox({0, 1.8f, 0}, {1.4f, 1.1f, 1.4f}, {0.6f, 0.6f}, kLeaf);
        b.taperedBox({0, 1.2f, 0}, {1.5f, 0.3f, 1.5f}, {1.0f, 1.0f}, kLeaf * Vec4(0.85f, 0.85f, 0.85f, 1.0f));
    });
}
engine::MeshId deadTree(engine::MeshRegistry& r) {
    return mesh(r, "forest_dead_tree", [](MeshBuilder& b) {
        b.cone({0, 0, 0}, 0.14f, 0.05f, 2.6f, 5, kDarkWood);
        b.box({0.25f, 1.6f, 0}, {0.5f, 0.06f, 0.06f}, kDarkWood, engine::eulerToQuat({0, 0, 30}));
        b.box({-0.2f, 2.0f, 0.05f}, {0.4f, 0.05f, 0.05f}, kDarkWood, engine::eulerToQuat({0, 40, -35}));
    });
}
engine::MeshId grassClump(engine::MeshRegistry& r) {
    return mesh(r, "forest_grass", [](MeshBuilder& b) {
        // Blades standing on a block that sinks into the ground (the generator places it 1 unit low).
        b.box({0, 0.5f, 0}, {1.6f, 1.0f, 1.6f}, kLeaf * Vec4(0.9f, 0.95f, 0.8f, 1.0f));
        for (int i = 0; i < 6; ++i) {
            // 1.047 radians is about 60 degrees, which spreads the six blades evenly round the
            // circle; their feet are at height 1, the top of the block.
            float a = static_cast<float>(i) * 1.047f;
            b.taperedBox({0.5f * std::cos(a), 1.5f, 0.5f * std::sin(a)}, {0.25f, 1.0f, 0.25f}, {0.1f, 0.1f},
                         kLeaf * Vec4(1.1f, 1.15f, 0.9f, 1.0f));
        }
    });
}
engine::MeshId railPiece(engine::MeshRegistry& r) {
    return mesh(r, "forest_rail", [](MeshBuilder& b) {
        // An old track along the road: two rails on sleepers, 6 m long.
        for (int i = 0; i < 8; ++i) b.box({0, 0.05f, -3.0f + 0.8f * i + 0.2f}, {2.2f, 0.12f, 0.3f}, kDarkWood);
        // The sleepers are centred from z -2.8 to 2.8 and are 0.3 deep, so the outer ones end at
        // 2.95, just within the rails' 3.0.
        b.box({-0.72f, 0.18f, 0}, {0.08f, 0.14f, 6.0f}, kIron);
        b.box({0.72f, 0.18f, 0}, {0.08f, 0.14f, 6.0f}, kIron);
    });
}
engine::MeshId cart(engine::MeshRegistry& r) {
    return mesh(r, "forest_cart", [](MeshBuilder& b) {
        b.box({0, 0.9f, 0}, {1.6f, 0.5f, 2.6f}, kWood);
        b.box({0, 1.3f, 1.25f}, {1.6f, 0.4f, 0.1f}, kDarkWood);
        // Wheels 0.9 high centred at 0.45 touch the ground, and their inner faces at x 0.79 reach
        // just into the body's side at 0.8.
        for (float x : {-0.85f, 0.85f})
            for (float z : {-0.8f, 0.8f}) b.box({x, 0.45f, z}, {0.12f, 0.9f, 0.9f}, kDarkWood);
        b.box({0, 0.7f, 2.0f}, {0.1f, 0.1f, 1.6f}, kDarkWood);
    });
}
engine::MeshId fence(engine::MeshRegistry& r) {
    return mesh(r, "forest_fence", [](MeshBuilder& b) {
        for (int i = 0; i < 4; ++i) b.box({-1.8f + 1.2f * i, 0.6f, 0}, {0.14f, 1.2f, 0.14f}, kDarkWood);
        b.box({0, 0.85f, 0}, {3.8f, 0.12f, 0.06f}, kWood);
        b.box({0, 0.45f, 0}, {3.8f, 0.12f, 0.06f}, kWood, engine::eulerToQuat({0, 0, 4}));
    });
}
engine::MeshId signpost(engine::MeshRegistry& r) {
    return mesh(r, "forest_signpost", [](MeshBuilder& b) {
        b.box({0, 1.1f, 0}, {0.12f, 2.2f, 0.12f}, kDarkWood);
        b.box({0.35f, 1.9f, 0}, {0.8f, 0.25f, 0.05f}, kWood, engine::eulerToQuat({0, 0, -6}));
        b.box({-0.3f, 1.55f, 0}, {0.7f, 0.22f, 0.05f}, kWood, engine::eulerToQuat({0, 20, 5}));
    });
}
engine::MeshId rock(engine::MeshRegistry& r) {
    return mesh(r, "forest_rock", [](MeshBuilder& b) {
        b.taperedBox({0, 0.35f, 0}, {1.4f, 0.7f, 1.1f}, {0.55f, 0.6f}, kStone, engine::eulerToQuat({0, 25, 0}));
        b.taperedBox({0.5f, 0.2f, 0.4f}, {0.6f, 0.4f, 0.5f}, {0.5f, 0.5f}, kStone * Vec4(0.85f, 0.85f, 0.85f, 1.0f));
    });
}
engine::MeshId crate(engine::MeshRegistry& r) {
    return mesh(r, "forest_crate", [](MeshBuilder& b) {
        b.box({0, 0.45f, 0}, {0.9f, 0.9f, 0.9f}, kWood);
        // The brace is centred 0.01 in front of the face at z 0.45 and is 0.02 thick, so it lies
        // on the face.
        b.box({0, 0.45f, 0.46f}, {0.92f, 0.12f, 0.02f}, kDarkWood, engine::eulerToQuat({0, 0, 45}));
    });
}

// The model hangs under the root, so the generator's own scaling and turning of the root carry it.
engine::Template piece(const std::string& name, engine::MeshId (*meshFn)(engine::MeshRegistry&)) {
    // The name is captured by value because the lambda lives on in the template after the
    // parameter is gone.
    return {name, [name, meshFn](engine::Scene& scene) -> engine::GameObject& {
                engine::GameObject& root = scene.createObject(name);
                engine::GameObject& model = scene.createObject("Model", &root);
                model.addComponent<engine::MeshRenderer>().mesh = meshFn(scene.app().meshes());
                return root;
            }};
}

}  // namespace

const ForestTemplates& forestTemplates() {
    // Built on the first call and then reused, so the returned reference stays valid. The lists
    // are matched to the struct's fields by position and share one type, so a swapped order would
    // still compile.
    static const ForestTemplates templates{
        {piece("TallPine", tallPine), piece("RoundTree", roundTree), piece("DeadTree", deadTree)},
        {piece("GrassClump", grassClump)},
        {piece("RailPiece", railPiece)},
        {piece("Cart", cart), piece("Fence", fence), piece("Signpost", signpost), piece("Rock", rock),
         piece("Crate", crate)},
    };
    return templates;
}

}  // namespace content
