/*
 * Fills a seeded heightmap once and then answers height queries from the stored samples. build()
 * repairs the settings, picks a spacing that keeps the grid within kMaxSamples, computes the
 * heights row by row from noise scaled by distance from the route, and finally has a
 * TerrainCollider on the same object rebuild. The queries turn world positions into grid units
 * through the object's position, the origin and the spacing, so they depend on those members
 * agreeing with heights_. Before the first build the field is empty and heights read as 0.
 */
#include "engine/physics/terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"

namespace engine {

namespace {

constexpr int64_t kMaxSamples = 4'000'000;    // a field larger than this gets a coarser spacing

// Unsigned arithmetic wraps on overflow, so the same cell and seed give the same bits, and
// negative coordinates simply convert modulo 2^32.
uint32_t hash2(int32_t x, int32_t z, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B9u ^ static_cast<uint32_t>(x) * 0x85EBCA6Bu ^ static_cast<uint32_t>(z) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// Keeps the top 24 bits, which a float holds exactly, and divides by 2^24 - 1, so both 0 and 1 can
// occur.
float lattice(int32_t x, int32_t z, uint32_t seed) { return static_cast<float>(hash2(x, z, seed) >> 8) / 16777215.0f; }

float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

float smoothstep(float a, float b, float x) {
    // An empty or reversed range becomes a hard step at a, which also avoids a division by zero.
    if (b <= a) return x < a ? 0.0f : 1.0f;
    float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Value noise in [0, 1] over one lattice, smooth (the quintic fade keeps slopes continuous across cells).
// It keeps the corner values of the last cell it was asked about: samples taken along a row stay in one
// cell for many steps, and the corners are most of the work.
class ValueNoise {
public:
    explicit ValueNoise(uint32_t seed) : seed_(seed) {}
    float operator()(float x, float z) {
        // Floor, not a plain cast, so negative coordinates land in the cell below: -0.3 lies in
        // cell -1 at offset 0.7, where a cast would give cell 0 and a negative offset.
        float fx = std::floor(x);
        float fz = std::floor(z);
        auto ix = static_cast<int32_t>(fx);
        auto iz = static_cast<int32_t>(fz);
        // known_ covers the first call: ix_ and iz_ start at 0, so a first sample in cell (0, 0)
        // would otherwise pass as cached and read four zero corners.
        if (!known_ || ix != ix_ || iz != iz_) {
            a_ = lattice(ix, iz, seed_);
            b_ = lattice(ix + 1, iz, seed_);
            c_ = lattice(ix, iz + 1, seed_);
            d_ = lattice(ix + 1, iz + 1, seed_);
            ix_ = ix;
            iz_ = iz;
            known_ = true;
        }
        float tx = fade(x - fx);
        float tz = fade(z - fz);
        return (a_ + (b_ - a_) * tx) * (1.0f - tz) + (c_ + (d_ - c_) * tx) * tz;
    }

private:
    uint32_t seed_;
    bool known_ = false;
    int32_t ix_ = 0, iz_ = 0;
    float a_ = 0.0f, b_ = 0.0f, c_ = 0.0f, d_ = 0.0f;
};

// Gentle hills in [0, 1]: three octaves from 120 m down to 30 m, spread to use the whole range.
class Hills {
public:
    // Each octave has its own seed; with a shared one they would be scaled copies of a single
    // pattern about the origin.
    explicit Hills(uint32_t seed) : broad_(seed), middle_(seed + 1013u), fine_(seed + 2029u) {}
    float operator()(float x, float z) {
        float n = broad_(x / 120.0f, z / 120.0f) + 0.5f * middle_(x / 60.0f, z / 60.0f) + 0.25f * fine_(x / 30.0f, z / 30.0f);
        // The weights add up to 1.75, so the quotient is back in [0, 1]. Summed noise seldom nears
        // the ends, hence the stretch: 0.15 becomes 0, 0.5 stays 0.5 and 0.85 becomes 1.
        return smoothstep(0.15f, 0.85f, n / 1.75f);
    }

private:
    ValueNoise broad_, middle_, fine_;
};

// Metres over which the flat band rises into the hills: wider for higher hills, so the rise stays gentle.
float easeWidth(float hillHeight) { return std::max(12.0f, 4.0f * hillHeight); }

float positiveOr(float value, float fallback, const std::string& what, const GameObject& o) {
    if (std::isfinite(value) && value > 0.0f) return value;
    log::error("Terrain " + what + " on '" + o.name() + "' must be positive, got " + std::to_string(value) +
               "; using " + std::to_string(fallback));
    return fallback;
}

float nonNegativeOr(float value, const std::string& what, const GameObject& o) {
    if (std::isfinite(value) && value >= 0.0f) return value;
    log::error("Terrain " + what + " on '" + o.name() + "' must be zero or more, got " + std::to_string(value) +
               "; using 0");
    return 0.0f;
}

}  // namespace

void Terrain::build(const Settings& in) {
    const Settings defaults;
    Settings s = in;
    const GameObject& o = gameObject();
    s.length = positiveOr(s.length, defaults.length, "length", o);
    s.width = positiveOr(s.width, defaults.width, "width", o);
    s.hillHeight = nonNegativeOr(s.hillHeight, "hill height", o);
    s.flatHalfWidth = nonNegativeOr(s.flatHalfWidth, "flat half width", o);
    if (!std::isfinite(s.routeX)) {
        log::error("Terrain route x on '" + o.name() + "' is not finite; using 0");
        s.routeX = 0.0f;
    }
    if (s.resolution < 1) {
        log::error("Terrain resolution on '" + o.name() + "' must be at least 1 metre; using 1");
        s.resolution = 1;
    }
    float spacing = static_cast<float>(s.resolution);
    const float depth = s.length + kStartMargin;
    auto countFor = [](float span, float step) { return static_cast<int64_t>(std::floor(span / step)) + 1; };
    // Doubles the step until the grid fits, counting in 64 bits because the product may exceed an
    // int. Width 4000 and length 3980 at 1 m need 4001 x 4001 samples, at 2 m still 4,004,001, and
    // at 4 m 1,002,001, which fits.
    while (std::max<int64_t>(countFor(s.width, spacing), 2) * std::max<int64_t>(countFor(depth, spacing), 2) >
           kMaxSamples) {
        spacing *= 2.0f;
    }
    if (spacing != static_cast<float>(s.resolution))
        log::error("Terrain on '" + o.name() + "' is too large for " + std::to_string(s.resolution) +
                   " m samples; using " + std::to_string(spacing) + " m");

    settings_ = s;
    spacing_ = spacing;
    samplesX_ = static_cast<int>(std::max<int64_t>(countFor(s.width, spacing), 2));
    samplesZ_ = static_cast<int>(std::max<int64_t>(countFor(depth, spacing), 2));
    // Centres the grid as built, not the width asked for: width 5 at 2 m gives 3 samples, from -2
    // to 2.
    originX_ = -0.5f * static_cast<float>(samplesX_ - 1) * spacing;
    originZ_ = -kStartMargin;
    heights_.assign(static_cast<size_t>(samplesX_) * static_cast<size_t>(samplesZ_), 0.0f);
    Hills hills(static_cast<uint32_t>(s.seed));
    const float ease = easeWidth(s.hillHeight);
    for (int iz = 0; iz < samplesZ_; ++iz) {
        float z = originZ_ + static_cast<float>(iz) * spacing;
        for (int ix = 0; ix < samplesX_; ++ix) {
            float x = originX_ + static_cast<float>(ix) * spacing;
            // 0 in the flat band, 1 beyond the rise. With the defaults the rise is 24 m wide, so
            // the ground is level up to 8 m from the route, at half strength at 20 m and at full
            // strength from 32 m.
            float band = smoothstep(s.flatHalfWidth, s.flatHalfWidth + ease, std::fabs(x - s.routeX));
            heights_[static_cast<size_t>(iz) * samplesX_ + ix] = band > 0.0f ? s.hillHeight * band * hills(x, z) : 0.0f;
        }
    }
    if (auto* collider = getComponent<TerrainCollider>()) collider->rebuild();
}

Vec3 Terrain::basePosition() const { return transform().position(); }

float Terrain::heightSample(int ix, int iz) const {
    // Must precede the clamps: without samples their upper bound would be -1, below the lower one,
    // which std::clamp does not allow.
    if (heights_.empty()) return 0.0f;
    ix = std::clamp(ix, 0, samplesX_ - 1);
    iz = std::clamp(iz, 0, samplesZ_ - 1);
    return heights_[static_cast<size_t>(iz) * samplesX_ + ix];
}

Vec3 Terrain::samplePosition(int ix, int iz) const {
    // Only the height is clamped to the field; an index outside it keeps its own x and z.
    return basePosition() + Vec3(originX_ + static_cast<float>(ix) * spacing_, heightSample(ix, iz),
                                 originZ_ + static_cast<float>(iz) * spacing_);
}

float Terrain::sampleHeight(Vec3 world) const {
    // NaN has to be caught here: it would pass the range test below, since its comparisons are
    // false, and converting it to int is undefined.
    if (heights_.empty() || !std::isfinite(world.x) || !std::isfinite(world.z)) return 0.0f;
    Vec3 base = basePosition();
    float fx = (world.x - base.x - originX_) / spacing_;
    float fz = (world.z - base.z - originZ_) / spacing_;
    if (fx < 0.0f || fz < 0.0f || fx > static_cast<float>(samplesX_ - 1) || fz > static_cast<float>(samplesZ_ - 1))
        return 0.0f;
    // On the far edge fx equals samplesX_ - 1; stepping back one cell keeps ix + 1 in range and
    // gives tx = 1, the edge sample itself. This relies on build() making at least two samples per
    // axis.
    int ix = std::min(static_cast<int>(fx), samplesX_ - 2);
    int iz = std::min(static_cast<int>(fz), samplesZ_ - 2);
    float tx = fx - static_cast<float>(ix);
    float tz = fz - static_cast<float>(iz);
    float a = heightSample(ix, iz);
    float b = heightSample(ix + 1, iz);
    float c = heightSample(ix, iz + 1);
    float d = heightSample(ix + 1, iz + 1);
    return (a + (b - a) * tx) * (1.0f - tz) + (c + (d - c) * tx) * tz;
}

}  // namespace engine
