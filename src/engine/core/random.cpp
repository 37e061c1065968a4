#include "engine/core/random.h"

#include <utility>

namespace engine {

int Random::range(int a, int b) {
    if (a > b) std::swap(a, b);
    return std::uniform_int_distribution<int>(a, b)(engine_);
}

float Random::range(float a, float b) { return a + (b - a) * value(); }

float Random::value() {
    // 24 random bits over 2^24 - 1 reaches both 0 and 1 exactly.
    return static_cast<float>(engine_() >> 40) / static_cast<float>((1u << 24) - 1);
}

}  // namespace engine
