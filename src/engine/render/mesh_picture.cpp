/*
 * Rasterises a mesh into an RGBA picture on the CPU. The picture is first filled with the
 * background; the vertices are then rotated, and their extent gives one scale and centre that fit
 * the model inside the margin. Each triangle facing the viewer is shaded once from its first
 * vertex and tested against a depth buffer pixel by pixel, so triangles may come in any order.
 */
#include "engine/render/mesh_picture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {
uint8_t byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
}  // namespace

PictureLibrary::Picture drawMeshPicture(const MeshData& mesh, const MeshPictureView& view) {
    const int w = std::max(1, view.width), h = std::max(1, view.height);
    PictureLibrary::Picture pic{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
    for (size_t i = 0; i < pic.rgba.size(); i += 4) {
        pic.rgba[i] = byte(view.background.x);
        pic.rgba[i + 1] = byte(view.background.y);
        pic.rgba[i + 2] = byte(view.background.z);
        pic.rgba[i + 3] = byte(view.background.w);
    }
    if (mesh.vertices.size() < 3) return pic;

    std::vector<Vec3> p(mesh.vertices.size());
    Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (size_t i = 0; i < p.size(); ++i) {
        p[i] = view.rotation * mesh.vertices[i].position;
        lo = glm::min(lo, p[i]);
        hi = glm::max(hi, p[i]);
    }
    // The floor keeps the divisions below finite for a mesh with no width or height.
    const float spanX = std::max(hi.x - lo.x, 1e-6f), spanY = std::max(hi.y - lo.y, 1e-6f);
    // The smaller ratio keeps the proportions. At 256 x 128 with margin 6, a model 2 wide and 0.5
    // high gives 244 / 2 = 122 and 116 / 0.5 = 232, so 122 pixels per unit.
    const float fit = std::min((w - 2.0f * view.margin) / spanX, (h - 2.0f * view.margin) / spanY);
    const float s = fit > 0.0f ? fit : std::min(w / spanX, h / spanY);  // a margin too wide is dropped
    const Vec2 mid{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f};
    // Picture rows run from the top; y up in the model is up in the picture.
    auto toPixel = [&](const Vec3& v) { return Vec3(w * 0.5f + (v.x - mid.x) * s, h * 0.5f - (v.y - mid.y) * s, v.z); };

    const Vec3 light = glm::normalize(view.lightDirection);
    std::vector<float> depth(static_cast<size_t>(w) * h, std::numeric_limits<float>::max());
    for (size_t t = 0; t + 2 < p.size(); t += 3) {
        const Vec3 n = view.rotation * mesh.vertices[t].normal;
        if (n.z >= 0.0f) continue;  // faces the other way: the viewer looks along +Z
        const Vec3 a = toPixel(p[t]), b = toPixel(p[t + 1]), c = toPixel(p[t + 2]);
        // Twice the signed area in pixels. Its sign does not matter: the weights below are divided
        // by it, so they come out positive inside for either winding.
        const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (std::abs(area) < 1e-9f) continue;
        const Vec4& col = mesh.vertices[t].color;
        // With ambient 0.45, a face square to the light gets 1.0 and one edge-on to it 0.45.
        const float lit = std::clamp(view.ambient + (1.0f - view.ambient) * std::max(0.0f, -glm::dot(n, light)), 0.0f, 1.0f);
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
        const int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
        const int y1 = std::min(h - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                // Sampled at the pixel's centre.
                const float px = x + 0.5f, py = y + 0.5f;
                const float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
                const float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
                const float w2 = 1.0f - w0 - w1;
                if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f) continue;
                // Without perspective, depth is linear across the picture, so plain weights are
                // exact. Smaller z is nearer, and on a tie the earlier triangle stays.
                const float z = w0 * a.z + w1 * b.z + w2 * c.z;
                const size_t at = static_cast<size_t>(y) * w + x;
                if (z >= depth[at]) continue;
                depth[at] = z;
                uint8_t* px4 = &pic.rgba[at * 4];
                px4[0] = byte(col.x * lit);
                px4[1] = byte(col.y * lit);
                px4[2] = byte(col.z * lit);
                px4[3] = 255;
            }
    }
    return pic;
}

}  // namespace engine
