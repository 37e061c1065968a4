/*
 * Loads font faces on first use, rasterises glyphs into a shared atlas and turns runs of text into
 * positioned quads. Layout decodes the runs to code points, breaks them into lines by summing
 * advances and kerning, then places each line. Measuring and placing both fetch glyphs through one
 * cache, so even a width query may rasterise. A full atlas is emptied together with the cache, so
 * a caller holding quads has to compare the atlas generation before and after a layout to know
 * whether they still hold.
 */
#include "engine/render/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"

namespace engine {

// stb_truetype's info points into `data` and does not copy it, so the bytes must stay alive and
// unmoved for as long as the face is used.
struct Fonts::Face {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;
    int index = 0;  // 0 regular, 1 bold: part of the glyph key
    float scale(int pixelSize) const { return stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(pixelSize)); }
};

namespace {

std::unique_ptr<Fonts::Face> loadFace(const std::string& path, int index, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot open " + path;
        return nullptr;
    }
    auto face = std::make_unique<Fonts::Face>();
    face->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const int offset = stbtt_GetFontOffsetForIndex(face->data.data(), 0);
    if (face->data.size() < 12 || offset < 0 || !stbtt_InitFont(&face->info, face->data.data(), offset)) {
        why = path + " is not a TrueType font";
        return nullptr;
    }
    stbtt_GetFontVMetrics(&face->info, &face->ascent, &face->descent, &face->lineGap);
    face->index = index;
    return face;
}

// Packs face, size and code point into 8, 24 and 32 bits, so the same character in two sizes or
// faces gets separate entries. Bold 'A' (0x41) at 16 pixels gives 0x0100001000000041.
uint64_t glyphKey(int face, int pixelSize, uint32_t codepoint) {
    return (static_cast<uint64_t>(face) << 56) | (static_cast<uint64_t>(pixelSize & 0xffffff) << 32) | codepoint;
}

struct Char {
    uint32_t codepoint;
    size_t run;
};

// No-break spaces count here too, so they are trimmed at line ends; the wrapping loop excludes
// them itself when it looks for a place to break.
bool isSpace(uint32_t c) { return c == ' ' || c == 0x00A0 || c == 0x202F || c == 0x2009; }

}  // namespace

std::vector<uint32_t> decodeUtf8(const std::string& text) {
    std::vector<uint32_t> out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start
        // one, such as a stray continuation byte.
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > n) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Keeps the lead byte's payload bits; each continuation byte then adds six. C3 A9 becomes
        // (3 << 6) | 0x29 = 0xE9.
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (!ok) {
            // Only the lead byte is consumed, so decoding picks up again at the next one: E2 82 41
            // yields U+FFFD, U+FFFD, 'A'.
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

GlyphAtlas::GlyphAtlas() : pixels_(static_cast<size_t>(kSize) * kSize, 0) {}

// Fills shelves left to right and opens a new one below when the width runs out; a shelf is as
// tall as its tallest bitmap. In an empty atlas a 10 x 12 bitmap lands at (1, 1) and the next one
// on that shelf starts at x = 12. x and y are written only on success.
bool GlyphAtlas::allocate(int w, int h, int& x, int& y) {
    constexpr int pad = 1;  // keeps linear filtering from bleeding a neighbour in
    if (w + pad > kSize || h + pad > kSize) return false;
    if (shelfX_ + w + pad > kSize) {
        shelfY_ += shelfHeight_;
        shelfX_ = 0;
        shelfHeight_ = 0;
    }
    if (shelfY_ + h + pad > kSize) return false;
    x = shelfX_ + pad;
    y = shelfY_ + pad;
    shelfX_ += w + pad;
    shelfHeight_ = std::max(shelfHeight_, h + pad);
    return true;
}

void GlyphAtlas::reset() {
    std::fill(pixels_.begin(), pixels_.end(), 0);
    shelfX_ = shelfY_ = shelfHeight_ = 0;
    ++revision_;
    ++generation_;
}

Fonts::Fonts() = default;
Fonts::~Fonts() = default;

// The glyph cache has to go with the faces: its keys hold the face index, not the path, so old
// bitmaps would otherwise be found for the new font.
void Fonts::setFontFiles(std::string regular, std::string bold) {
    regularPath_ = std::move(regular);
    boldPath_ = std::move(bold);
    regular_.reset();
    bold_.reset();
    triedRegular_ = triedBold_ = false;
    glyphs_.clear();
    atlas_.reset();
}

Fonts::Face* Fonts::face(bool bold) {
    if (!triedRegular_) {
        // Set before loading, so a file that fails is tried once and logged once rather than on
        // every call.
        triedRegular_ = true;
        std::string why;
        regular_ = loadFace(regularPath_, 0, why);
        if (!regular_) log::error("font: " + why + "; text is not drawn");
    }
    if (!regular_) return nullptr;
    if (!bold) return regular_.get();
    if (!triedBold_) {
        triedBold_ = true;
        std::string why;
        bold_ = loadFace(boldPath_, 1, why);
        if (!bold_) log::error("font: " + why + "; bold text uses the regular font");
    }
    return bold_ ? bold_.get() : regular_.get();
}

bool Fonts::available() { return face(false) != nullptr; }

// The returned pointer stays valid while other glyphs are added, but not once the cache is
// cleared, which a later call can do when the atlas fills up. Use it before asking for the next
// glyph.
const Fonts::Glyph* Fonts::glyph(Face& f, int pixelSize, uint32_t codepoint) {
    const uint64_t key = glyphKey(f.index, pixelSize, codepoint);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;

    const float scale = f.scale(pixelSize);
    int cp = static_cast<int>(codepoint);
    // Glyph index 0 means the font lacks the character, so '?' is drawn instead. The entry is
    // still stored under the requested code point, so the lookup above finds it next time.
    if (stbtt_FindGlyphIndex(&f.info, cp) == 0 && codepoint != ' ') cp = '?';
    Glyph g;
    int advance = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&f.info, cp, &advance, &lsb);
    g.advance = static_cast<float>(advance) * scale;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBox(&f.info, cp, scale, scale, &x0, &y0, &x1, &y1);
    g.w = std::max(0, x1 - x0);
    g.h = std::max(0, y1 - y0);
    g.xoff = x0;
    g.yoff = y0;
    // Characters without ink, such as a space, take no atlas room and are cached for their advance
    // alone.
    if (g.w > 0 && g.h > 0) {
        if (!atlas_.allocate(g.w, g.h, g.x, g.y)) {
            // Full: start over. Glyphs handed out before are stale; the caller sees the new generation.
            atlas_.reset();
            glyphs_.clear();
            if (!atlas_.allocate(g.w, g.h, g.x, g.y)) {
                g.w = g.h = 0;  // larger than the whole atlas: advance only
            }
        }
        if (g.w > 0) {
            // Rasterises straight into the atlas; the stride is the atlas width, so each bitmap
            // row lands one atlas row further down.
            stbtt_MakeCodepointBitmap(&f.info, atlas_.at(g.x, g.y), g.w, g.h, GlyphAtlas::kSize, scale, scale, cp);
            atlas_.touch();
        }
    }
    return &glyphs_.emplace(key, g).first->second;
}

size_t Fonts::cachedSizes() const {
    std::vector<uint64_t> sizes;
    // Drops the face bits, so regular and bold glyphs of one size count as one size.
    for (const auto& [key, g] : glyphs_) sizes.push_back((key >> 32) & 0xffffff);
    std::sort(sizes.begin(), sizes.end());
    return static_cast<size_t>(std::unique(sizes.begin(), sizes.end()) - sizes.begin());
}

float Fonts::lineHeight(int pixelSize) {
    Face* f = face(false);
    if (!f) return 0.0f;
    // Descent is negative, so subtracting it adds the part below the baseline.
    return static_cast<float>(f->ascent - f->descent + f->lineGap) * f->scale(pixelSize);
}

float Fonts::lineWidth(const std::string& utf8, int pixelSize, bool bold) {
    Face* f = face(bold);
    if (!f) return 0.0f;
    float w = 0.0f;
    uint32_t prev = 0;
    for (uint32_t cp : decodeUtf8(utf8)) {
        // Kerning depends on the pair, so it is added before the second character's advance and
        // skipped for the first.
        if (prev) w += static_cast<float>(stbtt_GetCodepointKernAdvance(&f->info, static_cast<int>(prev), static_cast<int>(cp))) *
                       f->scale(pixelSize);
        w += glyph(*f, pixelSize, cp)->advance;
        prev = cp;
    }
    return w;
}

bool Fonts::layout(const std::vector<TextRun>& runs, int pixelSize, const Rect& rect, TextAlignment alignment,
                   std::vector<GlyphQuad>& out) {
    Face* regular = face(false);
    // Empty input still succeeds when the regular font is loaded; false is kept for a missing
    // font.
    if (!regular || runs.empty()) return regular != nullptr;
    // Keeps the scale positive and the size within the 24 bits the glyph key gives it.
    pixelSize = std::clamp(pixelSize, 1, 1024);
    std::vector<Face*> runFace(runs.size());
    for (size_t r = 0; r < runs.size(); ++r) runFace[r] = runs[r].bold ? face(true) : regular;

    std::vector<Char> chars;
    for (size_t r = 0; r < runs.size(); ++r)
        for (uint32_t cp : decodeUtf8(runs[r].text)) chars.push_back({cp, r});

    auto kern = [&](const Char& a, const Char& b) {
        // Kerning tables belong to one face, so a pair that crosses from regular to bold gets
        // none.
        if (runFace[a.run] != runFace[b.run]) return 0.0f;
        Face* f = runFace[a.run];
        return static_cast<float>(stbtt_GetCodepointKernAdvance(&f->info, static_cast<int>(a.codepoint),
                                                                static_cast<int>(b.codepoint))) *
               f->scale(pixelSize);
    };
    auto advance = [&](const Char& c) { return glyph(*runFace[c.run], pixelSize, c.codepoint)->advance; };

    // Break into lines: at newlines, and at the last space before the rect's width runs out. A word longer
    // than the width stays whole and overflows.
    struct Line {
        size_t begin, end;  // [begin, end) into chars, trailing spaces excluded
        float width;
    };
    std::vector<Line> lines;
    const float maxWidth = rect.width;
    size_t lineStart = 0;
    float pen = 0.0f;
    // SIZE_MAX stands for no break point on the current line yet.
    size_t lastSpace = SIZE_MAX;
    // Measures a range afresh without its trailing spaces, and returns the trimmed end with the
    // width. Kerning against the character before the range is left out, as that one sits on
    // another line.
    auto trimmedWidth = [&](size_t b, size_t e) {
        while (e > b && isSpace(chars[e - 1].codepoint)) --e;
        float w = 0.0f;
        for (size_t i = b; i < e; ++i) {
            if (i > b) w += kern(chars[i - 1], chars[i]);
            w += advance(chars[i]);
        }
        return std::pair<size_t, float>{e, w};
    };
    for (size_t i = 0; i < chars.size(); ++i) {
        const uint32_t cp = chars[i].codepoint;
        if (cp == '\n') {
            auto [e, w] = trimmedWidth(lineStart, i);
            lines.push_back({lineStart, e, w});
            lineStart = i + 1;
            pen = 0.0f;
            lastSpace = SIZE_MAX;
            continue;
        }
        if (i > lineStart) pen += kern(chars[i - 1], chars[i]);
        pen += advance(chars[i]);
        if (isSpace(cp) && cp != 0x00A0 && cp != 0x202F) {
            lastSpace = i;
            continue;
        }
        // With 10-pixel characters and a width of 50, "abc defg" passes the limit at 'e' (60):
        // "abc" is closed at width 30 and the pen restarts at 20 for "de". A space at the very
        // start of a line is not used as a break, which would give an empty line.
        if (pen > maxWidth && lastSpace != SIZE_MAX && lastSpace > lineStart) {
            auto [e, w] = trimmedWidth(lineStart, lastSpace);
            lines.push_back({lineStart, e, w});
            lineStart = lastSpace + 1;
            lastSpace = SIZE_MAX;
            auto [e2, w2] = trimmedWidth(lineStart, i + 1);
            (void)e2;
            pen = w2;
        }
    }
    {
        // The last line is added even when empty, so `lines` has at least one entry and the
        // `size() - 1` below cannot wrap around.
        auto [e, w] = trimmedWidth(lineStart, chars.size());
        lines.push_back({lineStart, e, w});
    }

    const float scale = regular->scale(pixelSize);
    const float ascent = static_cast<float>(regular->ascent) * scale;
    const float descent = static_cast<float>(regular->descent) * scale;  // negative
    const float lineHeight = static_cast<float>(regular->ascent - regular->descent + regular->lineGap) * scale;
    // Counts the line gap between lines but not after the last one, so aligned text is not shifted
    // by unused space.
    const float blockHeight = lineHeight * static_cast<float>(lines.size() - 1) + (ascent - descent);

    // Relies on TextAlignment being ordered row by row, three to a row: value 5 gives vertical 1
    // and horizontal 2, middle right. Reordering the enum would move text.
    const int a = static_cast<int>(alignment);
    const int vertical = a / 3;    // 0 upper, 1 middle, 2 lower
    const int horizontal = a % 3;  // 0 left, 1 center, 2 right
    float top = rect.yMax();
    // With y = 100, height 60 and a block of 20, top is 140: the block fills 120 to 140, around
    // the centre 130.
    if (vertical == 1) top = rect.y + (rect.height + blockHeight) * 0.5f;
    if (vertical == 2) top = rect.y + blockHeight;

    const float inv = 1.0f / static_cast<float>(GlyphAtlas::kSize);
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        float x = rect.x;
        if (horizontal == 1) x = rect.x + (rect.width - line.width) * 0.5f;
        if (horizontal == 2) x = rect.xMax() - line.width;
        x = std::round(x);
        // Each baseline is rounded from the exact position rather than from the previous line, so
        // rounding errors do not add up down the block.
        const float baseline = std::round(top - ascent - lineHeight * static_cast<float>(li));
        for (size_t i = line.begin; i < line.end; ++i) {
            if (i > line.begin) x += kern(chars[i - 1], chars[i]);
            const Glyph* g = glyph(*runFace[chars[i].run], pixelSize, chars[i].codepoint);
            if (g->w > 0 && g->h > 0) {
                GlyphQuad q;
                const float gx = std::round(x) + static_cast<float>(g->xoff);
                // yoff counts downwards from the baseline and is negative above it, hence the
                // subtraction: baseline 100 and yoff -12 put the top edge at 112.
                const float gyTop = baseline - static_cast<float>(g->yoff);
                q.rect = {gx, gyTop - static_cast<float>(g->h), static_cast<float>(g->w), static_cast<float>(g->h)};
                // uvMin.y is the bitmap's top row while the rect's y is its bottom edge, so
                // whoever draws the quad has to pair the rect's top with uvMin.y.
                q.uvMin = {static_cast<float>(g->x) * inv, static_cast<float>(g->y) * inv};
                q.uvMax = {static_cast<float>(g->x + g->w) * inv, static_cast<float>(g->y + g->h) * inv};
                q.color = runs[chars[i].run].color;
                out.push_back(q);
            }
            // The pen keeps its fraction and only the quad is rounded, so spacing does not drift
            // along the line.
            x += g->advance;
        }
    }
    return true;
}

}  // namespace engine
