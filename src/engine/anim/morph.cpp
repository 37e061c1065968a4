/*
 * Mixes weighted vertex offsets into a copy of a mesh. Targets and weights sit in two parallel
 * vectors, so the index that indexOf() finds for a name serves both. Setting a weight only stores
 * it and bumps the revision; vertices move when a caller runs apply(), which uses the weights as
 * they stand then.
 */
#include "engine/anim/morph.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace engine {

namespace {

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

int MorphWeights::indexOf(std::string_view name) const {
    for (size_t i = 0; i < targets_.size(); ++i)
        if (targets_[i].name == name) return static_cast<int>(i);
    return -1;
}

bool MorphWeights::hasTarget(std::string_view name) const { return indexOf(name) >= 0; }

// The key decides what counts as a repeat, not the text. The prefixes "name:", "nan:" and "range:"
// keep different complaints about one target apart, while reading and setting an unknown name
// share a key, so only the first of the two is logged.
void MorphWeights::reportOnce(const std::string& key, const std::string& line) const {
    if (std::find(reported_.begin(), reported_.end(), key) != reported_.end()) return;
    reported_.push_back(key);
    log::error("MorphWeights on '" + gameObject().name() + "' " + line);
}

void MorphWeights::addTarget(MorphTarget target) {
    const size_t before = target.offsets.size();
    // Filtered before storing, so apply() needs no such test: one NaN offset would spread to the
    // vertex position and from there to the face normal.
    std::erase_if(target.offsets, [](const MorphOffset& o) { return !finite(o.offset); });
    if (target.offsets.size() != before)
        log::error("MorphWeights on '" + gameObject().name() + "': target \"" + target.name + "\" drops " +
                   std::to_string(before - target.offsets.size()) + " offsets that are not numbers");
    const int i = indexOf(target.name);
    if (i >= 0) {
        // A replacement keeps its slot, so the indexes of the other targets still match their
        // weights.
        targets_[static_cast<size_t>(i)] = std::move(target);
        weights_[static_cast<size_t>(i)] = 0.0f;
    } else {
        targets_.push_back(std::move(target));
        weights_.push_back(0.0f);
    }
    ++revision_;
}

void MorphWeights::setWeight(std::string_view name, float weight) {
    const int i = indexOf(name);
    if (i < 0) {
        reportOnce("name:" + std::string(name), "cannot set target \"" + std::string(name) + "\": it has no such target");
        return;
    }
    // Has to come before the clamp, whose comparisons are all false for NaN and would let it
    // through. Infinities do pass here and clamp to 0 or 1.
    if (std::isnan(weight)) {
        reportOnce("nan:" + std::string(name), "ignores a weight of \"" + std::string(name) +
                                                   "\" that is not a number; it stays " +
                                                   std::to_string(weights_[static_cast<size_t>(i)]));
        return;
    }
    weights_[static_cast<size_t>(i)] = std::clamp(weight, 0.0f, 1.0f);
    ++revision_;
}

float MorphWeights::weight(std::string_view name) const {
    const int i = indexOf(name);
    if (i < 0) {
        reportOnce("name:" + std::string(name), "cannot read target \"" + std::string(name) + "\": it has no such target");
        return 0.0f;
    }
    return weights_[static_cast<size_t>(i)];
}

void MorphWeights::apply(const MeshData& base, MeshData& out) const {
    // Starting from the base each time keeps offsets from piling up over frames. It also means
    // `base` and `out` must be different meshes.
    out.vertices = base.vertices;
    const size_t n = out.vertices.size();
    bool moved = false;
    for (size_t t = 0; t < targets_.size(); ++t) {
        const float w = weights_[t];
        if (w <= 0.0f) continue;
        size_t outside = 0;
        for (const MorphOffset& o : targets_[t].offsets) {
            if (o.vertex >= n) {
                ++outside;
                continue;
            }
            // Targets add up without being normalised: offsets of 2 and 4 on one vertex, both at
            // weight 0.5, move it by 1 + 2 = 3.
            out.vertices[o.vertex].position += o.offset * w;
            moved = true;
        }
        if (outside > 0)
            reportOnce("range:" + targets_[t].name, "skips " + std::to_string(outside) + " offsets of target \"" +
                                                        targets_[t].name + "\" past the mesh's " + std::to_string(n) +
                                                        " vertices");
    }
    if (!moved) return;
    // Each run of three vertices is one triangle. With 7 vertices the faces start at 0 and 3, and
    // vertex 6 keeps its normal. Writing the test as i + 2 < n avoids the unsigned wrap that n - 2
    // would give on an empty mesh.
    for (size_t i = 0; i + 2 < n; i += 3) {
        Vertex* v = &out.vertices[i];
        const Vec3 c = glm::cross(v[1].position - v[0].position, v[2].position - v[0].position);
        const float len = glm::length(c);
        if (len <= 1e-12f) continue;  // a collapsed face keeps the normal it had
        for (int k = 0; k < 3; ++k) v[k].normal = c / len;
    }
}

}  // namespace engine
