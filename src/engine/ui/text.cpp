/*
 * Turns a label's stored text into runs to draw or into its plain characters, both by way of
 * parseRichText when tags are on.
 */
#include "engine/ui/text.h"

#include "engine/ui/color.h"

namespace engine {

void Text::setColor(const Vec4& c) { color_ = clampColor(c); }

std::vector<TextRun> Text::runs() const {
    if (richText_) return parseRichText(text_, color_);
    // Otherwise empty text would give one empty run.
    if (text_.empty()) return {};
    return {TextRun{text_, color_, false}};
}

std::string Text::plainText() const {
    if (!richText_) return text_;
    std::string out;
    for (const TextRun& run : parseRichText(text_, color_)) out += run.text;
    return out;
}

}  // namespace engine
