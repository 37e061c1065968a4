// Text layout on the CPU: where glyphs land for each alignment, wrapping, rich text, and a missing font.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "content/ui_builder.h"
#include "engine/core/log.h"
#include "engine/render/draw_list.h"
#include "engine/render/font.h"
#include "engine/ui/rich_text.h"
#include "support/test_app.h"

namespace {

using engine::GlyphQuad;
using engine::Rect;
using engine::TextAlignment;
using engine::Vec4;

// The box starts inside out, so the first glyph sets all four sides. With no glyphs it stays that
// way.
struct Bounds {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};
Bounds boundsOf(const std::vector<GlyphQuad>& glyphs) {
    Bounds b;
    for (const GlyphQuad& g : glyphs) {
        b.x0 = std::min(b.x0, g.rect.x);
        b.y0 = std::min(b.y0, g.rect.y);
        b.x1 = std::max(b.x1, g.rect.xMax());
        b.y1 = std::max(b.y1, g.rect.yMax());
    }
    return b;
}

// One white run that is not bold, for tests where the style does not matter.
std::vector<engine::TextRun> plain(const std::string& s) { return {{s, Vec4(1.0f), false}}; }

TEST(TextLayout, EveryAlignmentPutsTheTextInsideItsRectOnTheRightSide) {
    engine::Fonts fonts;
    // Far wider and taller than the text, so that a wrong alignment leaves a gap well beyond the
    // tolerances below.
    const Rect rect{100.0f, 200.0f, 600.0f, 160.0f};
    struct Case {
        TextAlignment alignment;
        int horizontal;  // -1 left, 0 centre, 1 right
        int vertical;    // 1 upper, 0 middle, -1 lower
    };
    const Case cases[] = {
        {TextAlignment::UpperLeft, -1, 1},   {TextAlignment::UpperCenter, 0, 1},   {TextAlignment::UpperRight, 1, 1},
        {TextAlignment::MiddleLeft, -1, 0},  {TextAlignment::MiddleCenter, 0, 0},  {TextAlignment::MiddleRight, 1, 0},
        {TextAlignment::LowerLeft, -1, -1},  {TextAlignment::LowerCenter, 0, -1},  {TextAlignment::LowerRight, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        std::vector<GlyphQuad> glyphs;
        ASSERT_TRUE(fonts.layout(plain("Level 12"), 40, rect, c.alignment, glyphs));
        ASSERT_EQ(glyphs.size(), 7u);  // the space has no bitmap
        const Bounds b = boundsOf(glyphs);
        // One unit of slack on each side, since glyph edges need not fall exactly on the rect.
        EXPECT_GE(b.x0, rect.x - 1.0f);
        EXPECT_LE(b.x1, rect.xMax() + 1.0f);
        EXPECT_GE(b.y0, rect.y - 1.0f);
        EXPECT_LE(b.y1, rect.yMax() + 1.0f);
        // The gaps run from the outermost glyph edges to the rect. Y grows upwards, so the top gap
        // is measured from yMax.
        const float leftGap = b.x0 - rect.x, rightGap = rect.xMax() - b.x1;
        const float topGap = rect.yMax() - b.y1, bottomGap = b.y0 - rect.y;
        if (c.horizontal < 0) {
            EXPECT_LT(leftGap, 6.0f);
        }
        if (c.horizontal > 0) {
            EXPECT_LT(rightGap, 6.0f);
        }
        if (c.horizontal == 0) {
            // Centred text is judged by comparing its two gaps, which needs no knowledge of the
            // text's width.
            EXPECT_NEAR(leftGap, rightGap, 6.0f);
        }
        if (c.vertical > 0) {
            // Looser than the 6 used sideways, because a line is taller than its glyphs. "Level
            // 12" has no descenders, so the room kept for them shows up as a gap below.
            EXPECT_LT(topGap, 14.0f);
        }
        if (c.vertical < 0) {
            EXPECT_LT(bottomGap, 14.0f);
        }
        if (c.vertical == 0) {
            EXPECT_NEAR(topGap, bottomGap, 14.0f);
        }
    }
}

TEST(TextLayout, LongTextWrapsAtSpacesWithinTheWidth) {
    engine::Fonts fonts;
    const Rect rect{0.0f, 0.0f, 300.0f, 400.0f};
    std::vector<GlyphQuad> glyphs;
    ASSERT_TRUE(fonts.layout(plain("Drag to aim. Your gun fires by itself when a zombie is in the sights."), 30, rect,
                             TextAlignment::UpperLeft, glyphs));
    std::set<int> lineTops;
    for (const GlyphQuad& g : glyphs) {
        EXPECT_LE(g.rect.xMax(), rect.xMax() + 1.0f);
        // Counts lines by each glyph's bottom edge, measured in line heights and rounded. A
        // descender can round to a neighbouring number, so the check below asks for a minimum and
        // not an exact count.
        lineTops.insert(static_cast<int>(std::lround(g.rect.y / fonts.lineHeight(30))));
    }
    EXPECT_GE(lineTops.size(), 3u);
    // A newline always breaks, even when the line would fit.
    glyphs.clear();
    ASSERT_TRUE(fonts.layout(plain("A\nB"), 30, rect, TextAlignment::UpperLeft, glyphs));
    ASSERT_EQ(glyphs.size(), 2u);
    // The first line is the higher one, so the difference is positive. A and B are both capitals
    // with their tops at about the same height, which leaves just the line step.
    EXPECT_NEAR(glyphs[0].rect.yMax() - glyphs[1].rect.yMax(), fonts.lineHeight(30), 1.5f);
}

TEST(TextLayout, RichTextRunsKeepTheirColoursAndBoldIsWider) {
    engine::Fonts fonts;
    // Gives the glyphs in reading order: 0 and 1 are the red A and B, 2 is C in the default white,
    // and 3 is the bold D.
    const auto runs = engine::parseRichText("<color=red>AB</color>C<b>D</b>", Vec4(1.0f));
    std::vector<GlyphQuad> glyphs;
    ASSERT_TRUE(fonts.layout(runs, 32, {0, 0, 500, 100}, TextAlignment::MiddleLeft, glyphs));
    ASSERT_EQ(glyphs.size(), 4u);
    EXPECT_EQ(glyphs[0].color, glyphs[1].color);
    EXPECT_GT(glyphs[0].color.x, 0.9f);
    EXPECT_LT(glyphs[0].color.y, 0.1f);
    EXPECT_EQ(glyphs[2].color, Vec4(1.0f));
    // Text and size are the same on both sides, so only the weight can make the difference.
    EXPECT_GT(fonts.lineWidth("WWWW", 32, true), fonts.lineWidth("WWWW", 32, false));
    // Each size has glyphs of its own: twice the size, twice the height.
    const float small = glyphs[2].rect.height;
    glyphs.clear();
    // The same letter as glyph 2 above, so the heights can be compared. Its height was copied
    // before the list was cleared.
    ASSERT_TRUE(fonts.layout(plain("C"), 64, {0, 0, 500, 100}, TextAlignment::MiddleLeft, glyphs));
    // Glyph bitmaps are whole pixels, so the ratio is only close to 2.
    EXPECT_NEAR(glyphs[0].rect.height / small, 2.0f, 0.15f);
    // Sizes 32 and 64. Regular and bold at 32 count as one size.
    EXPECT_EQ(fonts.cachedSizes(), 2u);
}

TEST(TextLayout, NumbersOfOtherCulturesDrawEveryDigit) {
    engine::Fonts fonts;
    // "1 234 567" with narrow no-break spaces, as French formats it, and the Swiss apostrophe.
    for (const char* text : {"1\u202f234\u202f567", "1\u2019234\u2019567"}) {
        std::vector<GlyphQuad> glyphs;
        ASSERT_TRUE(fonts.layout(plain(text), 30, {0, 0, 400, 60}, TextAlignment::MiddleLeft, glyphs));
        // The apostrophe is drawn and the narrow space is blank, so the first text gives 7 glyphs
        // and the second 7 + 2 = 9.
        const size_t digits = 7, separators = std::string(text).find("\u2019") != std::string::npos ? 2 : 0;
        EXPECT_EQ(glyphs.size(), digits + separators) << text;
    }
}

TEST(TextLayout, MissingFontLogsOneErrorAndSkipsTextOnly) {
    // Capturing starts before the fonts are first used, so the error cannot slip by.
    engine::LogCapture log;
    testing_support::TestApp t;
    engine::Fonts& fonts = t.app->fonts();
    fonts.setFontFiles("/nonexistent/NoSuchFont.ttf", "/nonexistent/NoSuchFont-Bold.ttf");
    engine::GameObject& window = content::makeWindow(t.scene(), "Window");
    engine::GameObject& panel = content::makePanel(t.scene(), window, "Panel", {0.1f, 0.1f, 0.1f, 1.0f});
    engine::Text& label = content::makeLabel(t.scene(), window, "Label", "HELLO", {{0.5f, 0.5f}, {0, 0}, {400, 80}}, 40);
    // Several frames, because a failed load must not be reported again each time the text is
    // drawn.
    for (int frame = 0; frame < 3; ++frame) {
        engine::DrawList list = engine::buildDrawList(t.scene(), {1280.0f, 720.0f});
        // The panel is still drawn: the missing font costs the label and nothing else.
        EXPECT_EQ(list.elementsOf(panel).size(), 1u);
        EXPECT_TRUE(list.elementsOf(label.gameObject()).empty());
    }
    int errors = 0;
    for (const engine::LogLine& l : log.lines()) errors += l.level == engine::LogLevel::Error;
    // One error in total, although two files are missing and three frames were built.
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(log.containsPart("NoSuchFont.ttf"));

    // Setting new paths must also clear the earlier failure, so the same label is drawn again
    // without being rebuilt.
    fonts.setFontFiles(engine::Fonts::kRegularPath, engine::Fonts::kBoldPath);
    EXPECT_EQ(engine::buildDrawList(t.scene(), {1280.0f, 720.0f}).elementsOf(label.gameObject()).size(), 1u);
}

TEST(TextLayout, MalformedUtf8StillDraws) {
    // 0xC3 opens a two-byte sequence, but B is no continuation byte, so the decoder must give up
    // on 0xC3 alone and keep the B. 0xFF never occurs in UTF-8.
    const std::string bad = std::string("A") + char(0xC3) + "B" + char(0xFF);
    const auto cps = engine::decodeUtf8(bad);
    // Four code points from four bytes: each bad byte gives one of its own, and the last is not
    // dropped.
    ASSERT_EQ(cps.size(), 4u);
    EXPECT_EQ(cps[0], 'A');
    EXPECT_EQ(cps[1], 0xFFFDu);
    EXPECT_EQ(cps[2], 'B');
    // Well-formed sequences of two and three bytes: C3 A9 gives (3 << 6) + 0x29 = 0xE9.
    EXPECT_EQ(engine::decodeUtf8("\u00e9\u20ac"), (std::vector<uint32_t>{0xE9, 0x20AC}));
}

}  // namespace
