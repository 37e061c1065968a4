/*
 * Builds flat-shaded triangle lists and keeps meshes in a table of slots reached by id. The
 * builder's shapes all end in triangle(), which works out one normal and appends three vertices.
 * The registry holds either finished geometry or a function that makes it; built() runs that
 * function when geometry or bounds are first wanted, then drops it. Lookups by id check the slot's
 * generation, so an id from before a removal finds nothing.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"

namespace engine {

namespace {

Vec3 faceNormal(const Vec3& a, const Vec3& b, const Vec3& c) {
    // The cross product is twice the triangle's area long, so the length test below catches
    // triangles without area before they cause a division by zero.
    Vec3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    // Degenerate slivers still need a usable normal for the shader.
    return len > 1e-12f ? n / len : Vec3(0.0f, 1.0f, 0.0f);
}

}  // namespace

float MeshData::boundingRadius() const {
    float r2 = 0.0f;
    for (const Vertex& v : vertices) r2 = std::max(r2, glm::dot(v.position, v.position));
    return std::sqrt(r2);
}

// Two passes, because the radius can only be measured once the centre is known. Vertices at x = 10
// and x = 14 give centre 12 and radius 2, where boundingRadius() gives 14.
Bounds MeshData::bounds() const {
    if (vertices.empty()) return {};
    Vec3 lo(vertices.front().position), hi(lo);
    for (const Vertex& v : vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    Bounds b;
    b.center = (lo + hi) * 0.5f;
    for (const Vertex& v : vertices) b.radius = std::max(b.radius, glm::length(v.position - b.center));
    return b;
}

void MeshBuilder::triangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec4& color) {
    const Vec3 n = faceNormal(a, b, c);
    out_->vertices.push_back({a, n, color});
    out_->vertices.push_back({b, n, color});
    out_->vertices.push_back({c, n, color});
}

void MeshBuilder::quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec4& color) {
    // Both halves share the a-c diagonal and keep the winding, so a flat quad gets one normal
    // across its six vertices.
    triangle(a, b, c, color);
    triangle(a, c, d, color);
}

void MeshBuilder::box(const Vec3& center, const Vec3& size, const Vec4& color, const Quat& rotation) {
    taperedBox(center, size, {1.0f, 1.0f}, color, rotation);
}

void MeshBuilder::taperedBox(const Vec3& center, const Vec3& size, Vec2 topScale, const Vec4& color,
                             const Quat& rotation) {
    const Vec3 h = size * 0.5f;
    auto corner = [&](float sx, float sy, float sz) {
        Vec3 p{sx * h.x, sy * h.y, sz * h.z};
        // Only the top corners shrink, before the rotation, and topScale.y acts on z. With size
        // (2, 4, 2) and topScale (0.5, 1) the top spans x = -0.5 to 0.5 and the bottom -1 to 1.
        if (sy > 0.0f) {
            p.x *= topScale.x;
            p.z *= topScale.y;
        }
        return center + rotation * p;
    };
    // Corners named by sign: n = -, p = +, in x, y, z order.
    const Vec3 nnn = corner(-1, -1, -1), pnn = corner(1, -1, -1), npn = corner(-1, 1, -1), ppn = corner(1, 1, -1);
    const Vec3 nnp = corner(-1, -1, 1), pnp = corner(1, -1, 1), npp = corner(-1, 1, 1), ppp = corner(1, 1, 1);
    // Each face listed so that cross(b - a, c - a) points away from the centre.
    quad(nnn, npn, ppn, pnn, color);  // -Z
    quad(nnp, pnp, ppp, npp, color);  // +Z
    quad(nnn, nnp, npp, npn, color);  // -X
    quad(pnn, ppn, ppp, pnp, color);  // +X
    quad(npn, npp, ppp, ppn, color);  // +Y
    quad(nnn, pnn, pnp, nnp, color);  // -Y
}

void MeshBuilder::cone(const Vec3& base, float radiusBottom, float radiusTop, float height, int sides,
                       const Vec4& color, bool capBottom, bool capTop) {
    sides = std::max(sides, 3);
    const Vec3 top = base + Vec3(0.0f, height, 0.0f);
    auto ring = [&](int i, float r, const Vec3& c) {
        // The last facet asks for i = sides, a full turn, which meets corner 0 again up to
        // rounding.
        const float a = 6.28318531f * static_cast<float>(i) / static_cast<float>(sides);
        return c + Vec3(std::cos(a) * r, 0.0f, std::sin(a) * r);
    };
    for (int i = 0; i < sides; ++i) {
        const Vec3 b0 = ring(i, radiusBottom, base), b1 = ring(i + 1, radiusBottom, base);
        // With no top radius, half of each side quad and the whole cap would have no area, so one
        // triangle per side does.
        if (radiusTop <= 1e-4f) {
            triangle(b0, top, b1, color);
        } else {
            const Vec3 t0 = ring(i, radiusTop, top), t1 = ring(i + 1, radiusTop, top);
            quad(b0, t0, t1, b1, color);
            // The ring corners are swapped compared with the bottom cap so that this face points
            // up and the other down.
            if (capTop) triangle(top, t1, t0, color);
        }
        if (capBottom) triangle(base, b0, b1, color);
    }
}

MeshId MeshRegistry::add(std::string name, MeshData data) {
    // An empty builder marks the entry as already built, so built() leaves the geometry stored
    // below alone.
    const MeshId id = add(std::move(name), Builder{});
    if (id == kNoMesh) return kNoMesh;
    Entry& e = entries_[id & kIndexMask];
    e.bounds = data.bounds();
    e.data = std::move(data);
    return id;
}

MeshId MeshRegistry::add(std::string name, Builder build) {
    uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else if (entries_.size() <= kIndexMask) {
        // The new index is at most kIndexMask, 262143, and so fits the 18 low bits of an id.
        index = static_cast<uint32_t>(entries_.size());
        entries_.emplace_back();
    } else {
        log::error("meshes: more than " + std::to_string(kIndexMask) + " alive at once; '" + name +
                   "' is not drawn");
        return kNoMesh;
    }
    Entry& e = entries_[index];
    e.name = std::move(name);
    e.build = std::move(build);
    // Live meshes start at 1, since revision() answers 0 for an unknown id.
    e.revision = 1;
    e.live = true;
    return idOf(index, e.generation);
}

MeshId MeshRegistry::shared(std::string_view name, Builder build) {
    // When the name is taken, `build` is dropped without being run.
    if (MeshId id = find(name)) return id;
    return add(std::string(name), std::move(build));
}

MeshId MeshRegistry::find(std::string_view name) const {
    // A linear scan past the reserved slot 0; add() accepts duplicate names, and the lowest slot
    // wins.
    for (size_t i = 1; i < entries_.size(); ++i)
        if (entries_[i].live && entries_[i].name == name)
            return idOf(static_cast<uint32_t>(i), entries_[i].generation);
    return kNoMesh;
}

bool MeshRegistry::update(MeshId id, MeshData data) {
    if (!contains(id)) return false;
    Entry& e = entries_[id & kIndexMask];
    // A builder still waiting would otherwise run later and overwrite the new geometry.
    e.build = nullptr;
    e.bounds = data.bounds();
    e.data = std::move(data);
    ++e.revision;
    return true;
}

void MeshRegistry::remove(MeshId id) {
    if (!contains(id)) return;
    const uint32_t index = id & kIndexMask;
    Entry& e = entries_[index];
    // Read before the reset below wipes the link.
    const MeshId far = e.far.mesh;
    e = Entry{};
    // Slot 5 at generation 1 has id 262149; after removal the same slot gives out 524293. Past
    // generation 16383 the number no longer fits above the index, so the slot stays off the free
    // list.
    e.generation = (id >> kIndexBits) + 1;
    if (e.generation <= kMaxGeneration) freeSlots_.push_back(index);
    // The slot is already reset, so a chain of far details that loops back stops at the contains()
    // test.
    if (far != id) remove(far);
}

void MeshRegistry::setFarDetail(MeshId id, MeshId far, float beyond) {
    if (!contains(id) || far == id) return;
    entries_[id & kIndexMask].far = contains(far) ? FarDetail{far, beyond} : FarDetail{};
}

MeshRegistry::FarDetail MeshRegistry::farDetail(MeshId id) const {
    const Entry* e = entry(id);
    // The far mesh may have been removed by itself, so the stored link is checked on each call.
    if (!e || !contains(e->far.mesh)) return {};
    return e->far;
}

const MeshRegistry::Entry* MeshRegistry::built(MeshId id) const {
    const Entry* found = entry(id);
    if (!found) return nullptr;
    const Entry& e = *found;
    if (e.build) {
        Builder build = std::move(e.build);
        // A moved-from std::function is in an unspecified state; clearing it is what marks the
        // entry as built.
        e.build = nullptr;
        e.data = build();
        e.bounds = e.data.bounds();
    }
    return &e;
}

const MeshData* MeshRegistry::get(MeshId id) const {
    const Entry* e = built(id);
    return e ? &e->data : nullptr;
}

Bounds MeshRegistry::bounds(MeshId id) const {
    const Entry* e = built(id);
    return e ? e->bounds : Bounds{};
}

uint32_t MeshRegistry::revision(MeshId id) const {
    const Entry* e = entry(id);
    return e ? e->revision : 0;
}

const std::string& MeshRegistry::name(MeshId id) const {
    // Gives unknown ids a string that outlives the call, as the result is a reference.
    static const std::string none;
    const Entry* e = entry(id);
    return e ? e->name : none;
}

size_t MeshRegistry::liveCount() const {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.live; }));
}

size_t MeshRegistry::builtCount() const {
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.live && !e.build; }));
}

}  // namespace engine
