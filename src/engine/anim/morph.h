#pragma once
// Blend shapes: named sets of vertex offsets mixed into a mesh by weights from 0 to 1 (a zombie's jaw, a
// wound swelling). The weights are plain data; whoever draws the mesh deforms it with apply().
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace engine {

struct MorphOffset {
    uint32_t vertex = 0;  // index into MeshData::vertices
    Vec3 offset{0.0f};    // added to the vertex position at weight 1
};

struct MorphTarget {
    std::string name;
    std::vector<MorphOffset> offsets;
};

class MorphWeights : public Component {
public:
    // Adds a target at weight 0, replacing one of the same name. Offsets that are not numbers are dropped
    // (logged).
    void addTarget(MorphTarget target);
    bool hasTarget(std::string_view name) const;
    const std::vector<MorphTarget>& targets() const { return targets_; }

    // Clamped to [0, 1]. An unknown name or a value that is not a number (each logged once per name)
    // changes nothing.
    void setWeight(std::string_view name, float weight);
    // 0 for an unknown name (logged once per name).
    float weight(std::string_view name) const;
    // Bumped by every weight change, so a deformed copy knows when it is stale.
    uint32_t revision() const { return revision_; }

    // `base` with every target's offsets added times its weight, and the face normals recomputed from the
    // moved corners (the meshes are flat-shaded). `out` reuses its storage: deforming every frame
    // allocates nothing once it has grown. Offsets past the end of `base` are skipped (logged once per
    // target).
    void apply(const MeshData& base, MeshData& out) const;

private:
    int indexOf(std::string_view name) const;
    void reportOnce(const std::string& key, const std::string& line) const;

    std::vector<MorphTarget> targets_;
    std::vector<float> weights_;
    uint32_t revision_ = 0;
    mutable std::vector<std::string> reported_;
};

}  // namespace engine
