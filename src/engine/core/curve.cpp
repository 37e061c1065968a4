/*
 * Interpolates a value over time with cubic Hermite segments whose slopes come from neighbouring
 * keys. evaluate relies on the constructor's sort to find the segment, and outside the keys it
 * wraps or holds the end values.
 */
#include "engine/core/curve.h"

#include <algorithm>
#include <cmath>

namespace engine {

Curve::Curve(std::vector<Key> keys, bool loop) : keys_(std::move(keys)), loop_(loop) {
    std::stable_sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

float Curve::tangent(size_t i) const {
    if (keys_.size() < 2) return 0.0f;
    size_t a = i == 0 ? 0 : i - 1;
    size_t b = i + 1 < keys_.size() ? i + 1 : i;
    float dt = keys_[b].time - keys_[a].time;
    // Keys (0, 0), (1, 2), (3, 3) give the middle one slope 3 / 3 = 1.
    return dt > 0.0f ? (keys_[b].value - keys_[a].value) / dt : 0.0f;
}

float Curve::evaluate(float t) const {
    if (keys_.empty() || !std::isfinite(t)) return keys_.empty() ? 0.0f : keys_.front().value;
    if (keys_.size() == 1) return keys_.front().value;
    const float start = keys_.front().time, end = keys_.back().time, span = end - start;
    if (loop_ && span > 0.0f) {
        t = std::fmod(t - start, span);
        // fmod keeps the sign: with keys from 1 to 3, t = 0.5 leaves -0.5, becomes 1.5 here and
        // evaluates at 2.5.
        if (t < 0.0f) t += span;
        t += start;
    }
    if (t <= start) return keys_.front().value;
    if (t >= end) return keys_.back().value;
    size_t i = 1;
    while (keys_[i].time < t) ++i;
    const Key& k0 = keys_[i - 1];
    const Key& k1 = keys_[i];
    const float d = k1.time - k0.time;
    if (d <= 0.0f) return k1.value;
    const float s = (t - k0.time) / d, s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    // Tangents are slopes per unit of time, so d scales them to the segment.
    return h00 * k0.value + h10 * d * tangent(i - 1) + h01 * k1.value + h11 * d * tangent(i);
}

}  // namespace engine
