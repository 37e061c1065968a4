#pragma once
#include <cstddef>
#include <vector>

namespace engine {

// A curve through keys, smooth between them (Hermite with tangents from the neighbours). Times outside the
// keys repeat the curve when looping, else hold the end values.
class Curve {
public:
    struct Key {
        float time;
        float value;
    };
    Curve() = default;
    Curve(std::vector<Key> keys, bool loop = false);

    float evaluate(float time) const;
    float startTime() const { return keys_.empty() ? 0.0f : keys_.front().time; }
    float endTime() const { return keys_.empty() ? 0.0f : keys_.back().time; }
    bool empty() const { return keys_.empty(); }

private:
    float tangent(std::size_t i) const;
    std::vector<Key> keys_;
    bool loop_ = false;
};

}  // namespace engine
