#pragma once
#include <string>
#include <vector>

#include "engine/ui/graphic.h"
#include "engine/core/math.h"
#include "engine/ui/rich_text.h"

namespace engine {

// Where text sits inside its rect: vertical (upper/middle/lower) by horizontal (left/center/right).
enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// A label laid out in the object's RectTransform.
class Text : public Graphic {
public:
    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    // In layout pixels (scaled like the rect).
    int fontSize() const { return fontSize_; }
    void setFontSize(int size) { fontSize_ = size > 1 ? size : 1; }
    // RGBA, each clamped to 0..1.
    const Vec4& color() const { return color_; }
    void setColor(const Vec4& c);
    TextAlignment alignment() const { return alignment_; }
    void setAlignment(TextAlignment a) { alignment_ = a; }
    // Whether <b> and <color> tags are styles (on) or plain characters (off).
    bool richText() const { return richText_; }
    void setRichText(bool on) { richText_ = on; }

    // What to draw, in order; see parseRichText. No runs for empty text.
    std::vector<TextRun> runs() const;
    // The visible characters, tags removed.
    std::string plainText() const;

private:
    std::string text_;
    int fontSize_ = 14;
    Vec4 color_{0.0f, 0.0f, 0.0f, 1.0f};
    TextAlignment alignment_ = TextAlignment::UpperLeft;
    bool richText_ = true;
};

}  // namespace engine
