#pragma once
// Text for the UI: DejaVu Sans (and Bold for <b>) rasterised with stb_truetype into one glyph atlas that
// every pixel size shares. Glyphs are added the first time a size and character is laid out, so a size
// costs nothing until it is used and the numbers of any culture (narrow no-break spaces, apostrophes)
// just work.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/rect.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/text.h"

namespace engine {

// One glyph to draw: a screen rect in pixels (origin bottom-left) and where it sits in the atlas.
struct GlyphQuad {
    Rect rect;
    Vec2 uvMin{0.0f};  // atlas texel space 0..1, v down the bitmap
    Vec2 uvMax{0.0f};
    Vec4 color{1.0f};
};

// A single-channel coverage bitmap, packed in shelves.
class GlyphAtlas {
public:
    static constexpr int kSize = 2048;
    GlyphAtlas();
    int width() const { return kSize; }
    int height() const { return kSize; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    // Bumped by every change of the pixels (the GPU copy re-uploads).
    uint64_t revision() const { return revision_; }
    // Bumped when the atlas is emptied to make room: earlier placements are gone.
    uint64_t generation() const { return generation_; }

    // Finds room for a w x h bitmap; false when the atlas is full.
    bool allocate(int w, int h, int& x, int& y);
    uint8_t* at(int x, int y) { return pixels_.data() + static_cast<size_t>(y) * kSize + x; }
    void touch() { ++revision_; }
    void reset();

private:
    std::vector<uint8_t> pixels_;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    uint64_t revision_ = 1;
    uint64_t generation_ = 1;
};

class Fonts {
public:
    static constexpr const char* kRegularPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* kBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    Fonts();
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // Uses other font files (tests); drops every cached glyph. A missing bold file falls back to regular.
    void setFontFiles(std::string regular, std::string bold);
    // Whether text can be drawn. The first failure to load the regular font logs one error; after that text
    // is skipped quietly.
    bool available();

    // Lays the runs out inside `rect` at `pixelSize` (em size in screen pixels), word-wrapped to the rect's
    // width, and appends the glyphs. False (nothing appended) when no font is available.
    bool layout(const std::vector<TextRun>& runs, int pixelSize, const Rect& rect, TextAlignment alignment,
                std::vector<GlyphQuad>& out);
    // Width in pixels of one line of plain text, no wrapping.
    float lineWidth(const std::string& utf8, int pixelSize, bool bold = false);
    // Distance between baselines at this size.
    float lineHeight(int pixelSize);

    const GlyphAtlas& atlas() const { return atlas_; }
    // Pixel sizes with glyphs in the atlas right now.
    size_t cachedSizes() const;

    struct Face;

private:
    struct Glyph {
        int x = 0, y = 0, w = 0, h = 0;  // in the atlas
        int xoff = 0, yoff = 0;          // bitmap box from the pen, y down
        float advance = 0.0f;
    };
    Face* face(bool bold);
    const Glyph* glyph(Face& f, int pixelSize, uint32_t codepoint);

    std::string regularPath_ = kRegularPath;
    std::string boldPath_ = kBoldPath;
    std::unique_ptr<Face> regular_;
    std::unique_ptr<Face> bold_;
    bool triedRegular_ = false;
    bool triedBold_ = false;
    GlyphAtlas atlas_;
    std::unordered_map<uint64_t, Glyph> glyphs_;
};

// Decodes UTF-8; malformed bytes become U+FFFD so a bad string still draws something.
std::vector<uint32_t> decodeUtf8(const std::string& text);

}  // namespace engine
