#pragma once
// Meshes as the renderer sees them: plain triangle lists with a colour per vertex. Every triangle carries
// its own face normal, which gives the flat-shaded low-poly look without any normal smoothing.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct Vertex {
    Vec3 position{0.0f};
    Vec3 normal{0.0f, 1.0f, 0.0f};
    Vec4 color{1.0f};
};

// A sphere holding every vertex of a mesh, in its local space.
struct Bounds {
    Vec3 center{0.0f};
    float radius = 0.0f;
};

struct MeshData {
    std::vector<Vertex> vertices;  // three per triangle
    size_t triangleCount() const { return vertices.size() / 3; }
    // Radius around the local origin that holds every vertex.
    float boundingRadius() const;
    // Around the middle of the vertices' box: tighter for meshes away from their origin (ground chunks).
    Bounds bounds() const;
};

// Appends faces to a mesh. A face's corners come in the order that makes cross(b - a, c - a) point out of
// the solid; that direction is the face normal, and the renderer culls the faces turned away from it.
class MeshBuilder {
public:
    explicit MeshBuilder(MeshData& out) : out_(&out) {}

    void triangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec4& color);
    // a, b, c, d in order around the face.
    void quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec4& color);
    // An axis-aligned box, optionally rotated and moved: `rotation` turns it about its centre.
    void box(const Vec3& center, const Vec3& size, const Vec4& color, const Quat& rotation = kIdentityQuat);
    // A box whose top face is scaled by `topScale` (x, z): tapered limbs, necks and heads.
    void taperedBox(const Vec3& center, const Vec3& size, Vec2 topScale, const Vec4& color,
                    const Quat& rotation = kIdentityQuat);
    // An upright cone or frustum about the Y axis from `base` up `height`, with `sides` facets; a frustum
    // is closed at the top unless `capTop` is false.
    void cone(const Vec3& base, float radiusBottom, float radiusTop, float height, int sides, const Vec4& color,
              bool capBottom = true, bool capTop = true);

private:
    MeshData* out_;
};

using MeshId = uint32_t;
inline constexpr MeshId kNoMesh = 0;

// Every mesh the renderer can draw, by id. Ids are never reused, so a stale id simply finds nothing.
// Geometry that lives with one level (its terrain) is removed when the level goes, and its slot serves a
// later mesh under a new id (the slot's generation is part of the id), so loading levels all day holds no
// more slots than the most meshes alive at once. A mesh may be given as a builder: it is built the first
// time its geometry or bounds are asked for (by the renderer), so a headless run holds the same meshes
// without paying for their vertices.
class MeshRegistry {
public:
    using Builder = std::function<MeshData()>;

    MeshId add(std::string name, MeshData data);
    MeshId add(std::string name, Builder build);
    // The mesh under this name, added with `build` when there is none yet (meshes many objects share).
    MeshId shared(std::string_view name, Builder build);
    // The id of a mesh added under this name, or kNoMesh.
    MeshId find(std::string_view name) const;
    // Replaces the geometry; the GPU copy follows on the next draw.
    bool update(MeshId id, MeshData data);
    // Also removes the mesh's far detail.
    void remove(MeshId id);

    // A coarser stand-in for `id`, drawn instead of it where the whole of an instance's bounds lies
    // `beyond` metres or more from the camera. It belongs to `id` and goes with it.
    struct FarDetail {
        MeshId mesh = kNoMesh;
        float beyond = 0.0f;
    };
    void setFarDetail(MeshId id, MeshId far, float beyond);
    // No mesh when there is none (or it was removed).
    FarDetail farDetail(MeshId id) const;

    bool contains(MeshId id) const { return entry(id) != nullptr; }
    // The geometry, built now if it was not yet; null for an unknown or removed id.
    const MeshData* get(MeshId id) const;
    // For culling; empty for an unknown id.
    Bounds bounds(MeshId id) const;
    // Bumped by every update, so GPU copies know when they are stale.
    uint32_t revision(MeshId id) const;
    const std::string& name(MeshId id) const;
    size_t liveCount() const;
    // Slots held, live or free for reuse: the most meshes alive at once (plus the few retired).
    size_t slotCount() const { return entries_.size() - 1; }
    // Meshes whose geometry has been built.
    size_t builtCount() const;

private:
    struct Entry {
        std::string name;
        mutable MeshData data;
        mutable Bounds bounds;
        mutable Builder build;  // set until built
        FarDetail far;
        uint32_t revision = 0;
        uint32_t generation = 1;  // of the id the slot holds now
        bool live = false;
    };
    // An id is the slot's index in its low bits and the slot's generation above them. A slot whose
    // generation has run out is retired rather than reused, so no id is ever handed out twice.
    static constexpr int kIndexBits = 18;
    static constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
    static constexpr uint32_t kMaxGeneration = ~MeshId{0} >> kIndexBits;
    static MeshId idOf(uint32_t index, uint32_t generation) { return (generation << kIndexBits) | index; }
    const Entry* entry(MeshId id) const {
        const uint32_t index = id & kIndexMask;
        if (index == 0 || index >= entries_.size()) return nullptr;
        const Entry& e = entries_[index];
        return e.live && e.generation == (id >> kIndexBits) ? &e : nullptr;
    }
    const Entry* built(MeshId id) const;
    std::vector<Entry> entries_{1};  // index 0 is kNoMesh
    std::vector<uint32_t> freeSlots_;
};

}  // namespace engine
