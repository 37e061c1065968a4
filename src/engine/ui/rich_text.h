#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

// A stretch of text drawn in one style.
struct TextRun {
    std::string text;
    Vec4 color{1.0f};
    bool bold = false;
};

// Splits text with <b>...</b> and <color=value>...</color> tags (nested, case-insensitive names) into runs
// with the tags removed. Tags that are unknown, malformed, unclosed or closed out of order stay in the
// text literally. Neighbouring runs of one style are merged and empty runs dropped. Tagged colours keep
// baseColor's alpha as a factor, so fading the text fades its coloured parts too.
std::vector<TextRun> parseRichText(std::string_view text, const Vec4& baseColor);

// A colour name (red, grey/gray, orange, ...) or #rrggbb / #rrggbbaa. Nothing when not understood.
std::optional<Vec4> parseColor(std::string_view value);

}  // namespace engine
