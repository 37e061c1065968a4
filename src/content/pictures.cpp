#include "content/pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/render/picture_library.h"

namespace content {

namespace {

using Picture = engine::PictureLibrary::Picture;

void put(Picture& p, int x, int y, float r, float g, float b, float a) {
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
    uint8_t* px = &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
    auto c = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    px[0] = c(r);
    px[1] = c(g);
    px[2] = c(b);
    px[3] = c(a);
}

// Blood-red at the edges, clear in the middle, so a hit darkens the view without hiding the zombie.
Picture damageOverlay() {
    Picture p{256, 144, std::vector<uint8_t>(256 * 144 * 4)};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            float u = (x + 0.5f) / p.width * 2.0f - 1.0f, v = (y + 0.5f) / p.height * 2.0f - 1.0f;
            float d = std::sqrt(u * u * 0.8f + v * v);
            float a = std::clamp((d - 0.55f) / 0.6f, 0.0f, 1.0f);
            put(p, x, y, 0.55f, 0.02f, 0.02f, a * 0.85f);
        }
    return p;
}

// Dusk on the forest road: the ride ahead, tree silhouettes and a low red sun.
Picture roadAtDusk() {
    const int w = 640, h = 360;
    Picture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
    const int horizon = 200;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (y < horizon) {
                float t = static_cast<float>(y) / horizon;
                float sun = std::exp(-(std::pow((x - 420.0f) / 40.0f, 2.0f) + std::pow((y - 170.0f) / 40.0f, 2.0f)));
                put(p, x, y, 0.15f + 0.7f * t + sun, 0.08f + 0.25f * t + 0.6f * sun, 0.2f + 0.05f * t + 0.3f * sun, 1.0f);
            } else {
                float depth = static_cast<float>(y - horizon) / (h - horizon);
                float roadHalf = 8.0f + depth * 260.0f;
                bool road = std::abs(x - w * 0.5f) < roadHalf;
                if (road)
                    put(p, x, y, 0.28f + 0.2f * depth, 0.18f + 0.1f * depth, 0.1f, 1.0f);
                else
                    put(p, x, y, 0.06f + 0.08f * depth, 0.12f + 0.15f * depth, 0.05f, 1.0f);
            }
        }
    // Pines on both sides, taller nearer the viewer.
    for (int i = 0; i < 26; ++i) {
        float side = i % 2 == 0 ? -1.0f : 1.0f;
        float k = static_cast<float>(i / 2) / 13.0f;
        float cx = w * 0.5f + side * (40.0f + k * 300.0f + static_cast<float>((i * 37) % 23));
        float base = horizon + k * 60.0f;
        float height = 40.0f + k * 160.0f;
        for (int y = static_cast<int>(base - height); y < static_cast<int>(base); ++y) {
            float half = (y - (base - height)) / height * (10.0f + k * 40.0f);
            for (int x = static_cast<int>(cx - half); x <= static_cast<int>(cx + half); ++x)
                put(p, x, y, 0.02f, 0.04f, 0.03f, 1.0f);
        }
    }
    // Figures on the road: they are coming.
    for (int i = 0; i < 3; ++i) {
        int fx = 290 + i * 30, fy = 232 + (i % 2) * 6;
        for (int y = fy - 26; y < fy; ++y)
            for (int x = fx - 4; x <= fx + 4; ++x) put(p, x, y, 0.05f, 0.03f, 0.03f, 1.0f);
        for (int y = fy - 33; y < fy - 26; ++y)
            for (int x = fx - 3; x <= fx + 3; ++x) put(p, x, y, 0.05f, 0.03f, 0.03f, 1.0f);
    }
    return p;
}

}  // namespace

void registerGamePictures() {
    auto& library = engine::PictureLibrary::global();
    if (library.find("screen_damage")) return;
    library.add("screen_damage", damageOverlay());
    library.add("cutscene_01", roadAtDusk());
    library.add("splash", roadAtDusk());
}

}  // namespace content
