#pragma once
#include <cstdint>
#include <random>

namespace engine {

// Seeded source of every random draw, so that runs repeat for a seed.
class Random {
public:
    explicit Random(uint64_t seed = 1) : engine_(seed) {}
    void seed(uint64_t s) { engine_.seed(s); }
    // Integer in [a, b], both ends included (a > b is swapped).
    int range(int a, int b);
    // Uniform float in [a, b].
    float range(float a, float b);
    // Uniform float in [0, 1].
    float value();

private:
    std::mt19937_64 engine_;
};

}  // namespace engine
