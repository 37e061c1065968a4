#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

// Rolling ground along the route: a seeded heightmap of gentle hills with a flat band where the route runs
// (+Z), easing smoothly into the hills. A TerrainCollider on the same object turns it into a heightfield.
class Terrain : public Component {
public:
    struct Settings {
        int seed = 1;
        float length = 400;      // along +Z from the object
        float width = 200;       // across X, centred on the object
        float hillHeight = 6;    // highest hill above the base
        float routeX = 0;        // local X of the route's centre line
        float flatHalfWidth = 8; // half width of the flat band
        int resolution = 2;      // metres per sample
    };

    // Replaces the heights. The field spans local x in [-width/2, width/2] and z in [-20, length].
    void build(const Settings& settings);
    const Settings& settings() const { return settings_; }

    // Height above the base at world X,Z, bilinear between samples; 0 outside the field.
    float sampleHeight(Vec3 worldPosition) const;
    // The object's world position; heights are above it.
    Vec3 basePosition() const;

    int samplesX() const { return samplesX_; }
    int samplesZ() const { return samplesZ_; }
    // Indices are clamped to the field.
    float heightSample(int ix, int iz) const;
    float spacing() const { return spacing_; }
    // Local X,Z of sample (0, 0).
    float originX() const { return originX_; }
    float originZ() const { return originZ_; }
    // World position of a sample, on the surface.
    Vec3 samplePosition(int ix, int iz) const;
    const std::vector<float>& heights() const { return heights_; }  // row-major, ix fastest

    static constexpr float kStartMargin = 20.0f;  // the field starts this far behind the object

private:
    Settings settings_;
    std::vector<float> heights_;
    int samplesX_ = 0;
    int samplesZ_ = 0;
    float spacing_ = 1.0f;
    float originX_ = 0.0f;
    float originZ_ = 0.0f;
};

}  // namespace engine
