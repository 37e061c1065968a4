#include "content/pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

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

struct Rgb {
    float r, g, b;
};

// How one picture of the forest road looks: its sky, its light, and who is out there.
struct RoadLook {
    Rgb skyLow{0.15f, 0.08f, 0.2f};   // at the top of the picture
    Rgb skyRise{0.7f, 0.25f, 0.05f};  // added toward the horizon
    Rgb glow{1.0f, 0.6f, 0.3f};       // the sun's or moon's colour
    float sunX = 420.0f, sunY = 170.0f, sunSize = 40.0f;
    float light = 1.0f;           // brightness of the ground
    int roadFigures = 3;          // standing on the road, spread toward the horizon
    int treeFigures = 0;          // among the trees at both sides
    bool eyes = false;            // red eyes that catch the light
};

void figure(Picture& p, int fx, int fy, float scale, bool eyes) {
    const int body = static_cast<int>(26 * scale), head = static_cast<int>(7 * scale);
    const int half = std::max(1, static_cast<int>(4 * scale)), headHalf = std::max(1, static_cast<int>(3 * scale));
    for (int y = fy - body; y < fy; ++y)
        for (int x = fx - half; x <= fx + half; ++x) put(p, x, y, 0.05f, 0.03f, 0.03f, 1.0f);
    for (int y = fy - body - head; y < fy - body; ++y)
        for (int x = fx - headHalf; x <= fx + headHalf; ++x) put(p, x, y, 0.05f, 0.03f, 0.03f, 1.0f);
    if (eyes) {
        put(p, fx - 1, fy - body - head / 2, 0.9f, 0.1f, 0.05f, 1.0f);
        put(p, fx + 1, fy - body - head / 2, 0.9f, 0.1f, 0.05f, 1.0f);
    }
}

// The forest road ahead, tree silhouettes, a low sun or a moon, and figures coming.
Picture roadScene(const RoadLook& look) {
    const int w = 640, h = 360;
    Picture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
    const int horizon = 200;
    const Rgb& lo = look.skyLow;
    const Rgb& up = look.skyRise;
    const Rgb& g = look.glow;
    const float k = look.light;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (y < horizon) {
                float t = static_cast<float>(y) / horizon;
                float sun = std::exp(-(std::pow((x - look.sunX) / look.sunSize, 2.0f) +
                                       std::pow((y - look.sunY) / look.sunSize, 2.0f)));
                put(p, x, y, lo.r + up.r * t + g.r * sun, lo.g + up.g * t + g.g * sun, lo.b + up.b * t + g.b * sun,
                    1.0f);
            } else {
                float depth = static_cast<float>(y - horizon) / (h - horizon);
                float roadHalf = 8.0f + depth * 260.0f;
                bool road = std::abs(x - w * 0.5f) < roadHalf;
                if (road)
                    put(p, x, y, (0.28f + 0.2f * depth) * k, (0.18f + 0.1f * depth) * k, 0.1f * k, 1.0f);
                else
                    put(p, x, y, (0.06f + 0.08f * depth) * k, (0.12f + 0.15f * depth) * k, 0.05f * k, 1.0f);
            }
        }
    // Pines on both sides, taller nearer the viewer.
    for (int i = 0; i < 26; ++i) {
        float side = i % 2 == 0 ? -1.0f : 1.0f;
        float kk = static_cast<float>(i / 2) / 13.0f;
        float cx = w * 0.5f + side * (40.0f + kk * 300.0f + static_cast<float>((i * 37) % 23));
        float base = horizon + kk * 60.0f;
        float height = 40.0f + kk * 160.0f;
        for (int y = static_cast<int>(base - height); y < static_cast<int>(base); ++y) {
            float half = (y - (base - height)) / height * (10.0f + kk * 40.0f);
            for (int x = static_cast<int>(cx - half); x <= static_cast<int>(cx + half); ++x)
                put(p, x, y, 0.02f, 0.04f, 0.03f, 1.0f);
        }
    }
    // Figures on the road: they are coming. The first three stand where the dusk picture has always had them.
    for (int i = 0; i < look.roadFigures; ++i) {
        if (i < 3) {
            figure(p, 290 + i * 30, 232 + (i % 2) * 6, 1.0f, look.eyes);
            continue;
        }
        const int row = (i - 3) / 6, col = (i - 3) % 6;
        const float scale = 0.45f + 0.12f * static_cast<float>(row % 4);
        figure(p, 250 + col * 28 + (row % 2) * 14, 212 + (row % 4) * 7, scale, look.eyes);
    }
    // And between the trees at the roadside.
    for (int i = 0; i < look.treeFigures; ++i) {
        const float side = i % 2 == 0 ? -1.0f : 1.0f;
        const int j = i / 2;
        const int fx = static_cast<int>(w * 0.5f + side * (120.0f + static_cast<float>((j * 53) % 170)));
        figure(p, fx, 226 + (j * 17) % 40, 0.9f + 0.1f * static_cast<float>(j % 3), look.eyes);
    }
    return p;
}

// The cutscene pictures of the standing levels, by name.
struct NamedLook {
    const char* name;
    RoadLook look;
};

RoadLook night(float moonX, float moonY, Rgb moon, int roadFigures, int treeFigures) {
    RoadLook l;
    l.skyLow = {0.01f, 0.01f, 0.04f};
    l.skyRise = {0.05f, 0.07f, 0.12f};
    l.glow = moon;
    l.sunX = moonX;
    l.sunY = moonY;
    l.sunSize = 14.0f;
    l.light = 0.35f;
    l.roadFigures = roadFigures;
    l.treeFigures = treeFigures;
    l.eyes = true;
    return l;
}

RoadLook day(float sunX, float sunY, int roadFigures, int treeFigures) {
    RoadLook l;
    l.skyLow = {0.25f, 0.45f, 0.8f};
    l.skyRise = {0.4f, 0.35f, 0.1f};
    l.glow = {0.9f, 0.85f, 0.5f};
    l.sunX = sunX;
    l.sunY = sunY;
    l.sunSize = 22.0f;
    l.light = 1.25f;
    l.roadFigures = roadFigures;
    l.treeFigures = treeFigures;
    return l;
}

RoadLook redSky(int roadFigures, int treeFigures) {
    RoadLook l = night(320.0f, 196.0f, {0.9f, 0.25f, 0.05f}, roadFigures, treeFigures);
    l.skyRise = {0.5f, 0.08f, 0.03f};
    l.sunSize = 60.0f;
    return l;
}

const std::vector<NamedLook>& cutsceneLooks() {
    static const std::vector<NamedLook> looks = {
        {"cutscene_01", RoadLook{}},                                         // dusk, three on the road
        {"cutscene_02", night(160.0f, 110.0f, {0.7f, 0.75f, 0.8f}, 4, 0)},   // runners out of the dark
        {"cutscene_03", day(470.0f, 60.0f, 1, 10)},                          // the ambush from the trees
        {"cutscene_04", day(200.0f, 90.0f, 9, 0)},                           // a line across the road
        {"cutscene_05", night(480.0f, 80.0f, {0.75f, 0.8f, 0.9f}, 21, 2)},   // the horde down the road
        {"cutscene_06", day(320.0f, 40.0f, 5, 2)},                           // runners at noon
        {"cutscene_07", night(200.0f, 140.0f, {0.8f, 0.3f, 0.2f}, 8, 4)},    // a red moon
        {"cutscene_08", redSky(15, 10)},                                      // the last stand at the crossroads
        {"cutscene_09", night(600.0f, 30.0f, {0.2f, 0.2f, 0.25f}, 6, 6)},    // no moon, only eyes
        {"cutscene_10", redSky(33, 14)},                                      // the end of the trail
    };
    return looks;
}

}  // namespace

std::vector<std::string> cutscenePictureNames() {
    std::vector<std::string> names;
    for (const NamedLook& l : cutsceneLooks()) names.push_back(l.name);
    return names;
}

void registerGamePictures(engine::PictureLibrary& library) {
    if (library.has("screen_damage")) return;
    library.addPainter("screen_damage", damageOverlay);
    for (const NamedLook& l : cutsceneLooks()) library.addPainter(l.name, [look = l.look] { return roadScene(look); });
    library.addPainter("splash", [] { return roadScene(RoadLook{}); });
}

}  // namespace content
