/*
 * Checks the UI from layout arithmetic up to taps that press buttons. The layout, image, text and
 * listener tests call the components directly and pass the screen size as an argument, so they
 * need no frames. The dispatch tests instead queue touches or mouse buttons, run frames, and read
 * which buttons fired from a list that the click listeners fill. Many tests loop over a table of
 * cases; where the cases share objects, a case either has its change undone afterwards or builds
 * on the one before, so the order of such a table matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/modal_blocker.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/rounded_image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/window.h"
#include "support/test_app.h"

using namespace engine;
using testing_support::TestApp;

namespace {

// NaN answers false to every ordered comparison, so a bare "below 0" or "above 1" check lets it
// through. Infinity does compare, but no usable scale comes out of it. The tables below feed both
// in as bad input.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The tables fill this by position, so the order of the fields is part of its use: two anchors,
// pivot, position, size. Swapping two Vec2 fields would still compile and silently change the
// cases.
struct Layout {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0.0f, 0.0f};
    Vec2 sizeDelta{100.0f, 100.0f};
};

std::string str(const Rect& r) {
    std::ostringstream out;
    out << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
    return out.str();
}

std::string str(const Vec4& c) {
    std::ostringstream out;
    out << "(" << c.x << " " << c.y << " " << c.z << " " << c.w << ")";
    return out.str();
}

::testing::AssertionResult rectNear(const Rect& got, const Rect& want) {
    // In pixels. The portrait expectations are fractions such as 455.625, so exact equality would
    // be too strict. A NaN in either rect makes its comparison false and therefore fails the
    // check.
    constexpr float kTolerance = 1e-3f;
    bool near = std::abs(got.x - want.x) < kTolerance && std::abs(got.y - want.y) < kTolerance &&
                std::abs(got.width - want.width) < kTolerance && std::abs(got.height - want.height) < kTolerance;
    if (near) return ::testing::AssertionSuccess();
    // Returning an AssertionResult instead of a bool puts both rects into the failure message.
    return ::testing::AssertionFailure() << "got " << str(got) << ", want " << str(want);
}

// GoogleTest builds a new fixture for each TEST_F, so a test starts with its own app and scene.
// The helpers return references to objects that live in that scene, which go with it when the test
// ends.
class UiTest : public ::testing::Test {
protected:
    Scene& scene() { return t.scene(); }

    // With the defaults the canvas follows the width of a 1280-wide reference, so on a 1280x720
    // screen a reference pixel is one screen pixel. Without a parent the canvas becomes a root
    // object.
    GameObject& makeCanvas(const std::string& name, Vec2 reference = {1280.0f, 720.0f}, float match = 0.0f,
                           GameObject* parent = nullptr) {
        GameObject& o = scene().createObject(name, parent);
        Canvas& canvas = o.addComponent<Canvas>();
        canvas.setReferenceResolution(reference);
        canvas.setMatchWidthOrHeight(match);
        o.addComponent<RectTransform>();
        return o;
    }

    // Writes all five layout values, so no result depends on the component's own defaults.
    // Position and size are in reference pixels, which the nearest canvas above scales.
    RectTransform& makeElement(const std::string& name, GameObject& parent, const Layout& l) {
        GameObject& o = scene().createObject(name, &parent);
        RectTransform& rt = o.addComponent<RectTransform>();
        rt.setAnchors(l.anchorMin, l.anchorMax);
        rt.setPivot(l.pivot);
        rt.setAnchoredPosition(l.anchoredPosition);
        rt.setSizeDelta(l.sizeDelta);
        return rt;
    }

    TestApp t;
};

// --- Layout -----------------------------------------------------------------------------------------------

TEST_F(UiTest, CanvasScaleFollowsWidthHeightOrBlend) {
    struct Case {
        const char* name;
        Vec2 reference;
        float match;
        Vec2 screen;
        float scale;
    };
    // The scale mixes the two axis ratios as powers. For 2560x720 the width ratio is 2 and the
    // height ratio 1, so match 0.5 gives sqrt(2 * 1) = 1.414, where an average would give 1.5. An
    // unusable reference axis counts as ratio 1: with {0, 720} on 1280x1440 the result is sqrt(1 *
    // 2), not 2. A screen with a zero or infinite side falls back to scale 1.
    const Case cases[] = {
        {"width, 16:9", {1280, 720}, 0.0f, {1920, 1080}, 1.5f},
        {"width, portrait", {1280, 720}, 0.0f, {640, 1280}, 0.5f},
        {"height, portrait", {1280, 720}, 1.0f, {640, 1280}, 1280.0f / 720.0f},
        {"blend is geometric", {1280, 720}, 0.5f, {2560, 720}, std::sqrt(2.0f)},
        {"match above 1 is height", {1280, 720}, 2.0f, {640, 1280}, 1280.0f / 720.0f},
        {"match below 0 is width", {1280, 720}, -1.0f, {640, 1280}, 0.5f},
        {"NaN match is width", {1280, 720}, kNaN, {640, 1280}, 0.5f},
        {"zero-size screen", {1280, 720}, 0.5f, {0, 0}, 1.0f},
        {"zero-height screen", {1280, 720}, 0.5f, {1280, 0}, 1.0f},
        {"infinite screen", {1280, 720}, 0.5f, {kInf, 720}, 1.0f},
        {"unusable reference axis is ignored", {0, 720}, 0.5f, {1280, 1440}, std::sqrt(2.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case leaves its canvas in the scene. That does no harm, because scaleFactor() is
        // asked of this one canvas with the case's own screen size.
        Canvas& canvas = *makeCanvas(c.name, c.reference, c.match).getComponent<Canvas>();
        EXPECT_NEAR(canvas.scaleFactor(c.screen), c.scale, 1e-4f);
    }
}

// A 1280x720 layout, following the width, on a 16:9 screen (scale 1.5) and a portrait one (scale 0.84375).
TEST_F(UiTest, AnchorsStretchAndOffsetsFitLandscapeAndPortrait) {
    const Vec2 landscape{1920, 1080};
    const Vec2 portrait{1080, 1920};
    struct Case {
        const char* name;
        bool inPanel;  // under a full-screen panel inset by 10 reference pixels
        Layout layout;
        Rect onLandscape;
        Rect onPortrait;
    };
    // Top-right case on landscape: the anchor is (1920, 1080), the offset -20 * 1.5 = -30 moves
    // the pivot to (1890, 1050), and a 180x120 rect hanging from its top-right corner starts at
    // (1710, 930). Inverted anchors are put in order first: 0.25..0.75 of 1920 is 480..1440, and
    // the offset 10 * 1.5 = 15 gives x = 495. A negative size becomes 0 and does not flip the
    // rect.
    const Case cases[] = {
        {"centred fixed size", false, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}},
         {810, 465, 300, 150}, {455.625f, 917.8125f, 168.75f, 84.375f}},
        {"top-right corner, offset inwards", false, {{1, 1}, {1, 1}, {1, 1}, {-20, -20}, {120, 80}},
         {1710, 930, 180, 120}, {961.875f, 1835.625f, 101.25f, 67.5f}},
        {"stretched with an inset", false, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}},
         {15, 15, 1890, 1050}, {8.4375f, 8.4375f, 1063.125f, 1903.125f}},
        {"bottom bar stretched across", false, {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 100}},
         {0, 0, 1920, 150}, {0, 0, 1080, 84.375f}},
        {"inverted anchors mark the same stretch", false, {{0.75f, 1}, {0.25f, 0}, {0, 0}, {10, 0}, {0, -100}},
         {495, 0, 960, 930}, {278.4375f, 0, 540, 1835.625f}},
        {"negative size collapses at the pivot", false, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {-50, 100}},
         {960, 465, 0, 150}, {540, 917.8125f, 0, 84.375f}},
        {"left half of the inset panel", true, {{0, 0.5f}, {0.5f, 0.5f}, {0, 0.5f}, {0, 0}, {0, 40}},
         {15, 510, 945, 60}, {8.4375f, 943.125f, 531.5625f, 33.75f}},
    };
    GameObject& canvas = makeCanvas("Canvas");
    // Stretched to both corners, a size delta of -20 takes 10 reference pixels off each side. On
    // landscape the panel is 1890 wide from x = 15, so its left half is 945 wide.
    RectTransform& panel = makeElement("Panel", canvas, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform& rt = makeElement(c.name, c.inPanel ? panel.gameObject() : canvas, c.layout);
        EXPECT_TRUE(rectNear(rt.screenRect(landscape), c.onLandscape)) << "landscape";
        EXPECT_TRUE(rectNear(rt.screenRect(portrait), c.onPortrait)) << "portrait";
        // A minimised window lays out nothing, so nothing can be hit or drawn.
        EXPECT_TRUE(rectNear(rt.screenRect({0, 0}), {})) << "zero-size screen";
        // One zero side is enough to empty the whole rect, even though the width here is a normal
        // 1920.
        EXPECT_TRUE(rectNear(rt.screenRect({1920, 0}), {})) << "zero-height screen";
    }
}

TEST_F(UiTest, ElementsScaleByTheNearestCanvasEvenWhileHidden) {
    GameObject& outer = makeCanvas("Outer", {1280, 720});
    // The inner canvas has a 640-wide reference, so on a 1280-wide screen its scale is 2, while
    // the outer one's is 1. The label follows the inner: offset 10 becomes 20 and size 50x20
    // becomes 100x40.
    GameObject& inner = makeCanvas("Inner", {640, 360}, 0.0f, &outer);
    RectTransform& rt = makeElement("Label", inner, {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {50, 20}});
    const Vec2 screen{1280, 720};
    const Rect shown = rt.screenRect(screen);
    EXPECT_FLOAT_EQ(rt.scaleFactor(screen), 2.0f);
    EXPECT_TRUE(rectNear(shown, {20, 20, 100, 40}));

    // Hiding must not change the geometry: scale and rect are worked out from the hierarchy
    // whether or not it is active.
    hide(&outer);
    EXPECT_FLOAT_EQ(rt.scaleFactor(screen), 2.0f);
    EXPECT_TRUE(rectNear(rt.screenRect(screen), shown));

    // With no canvas above it, an element falls back to scale 1.
    GameObject& loose = scene().createObject("Loose");
    EXPECT_FLOAT_EQ(loose.addComponent<RectTransform>().scaleFactor(screen), 1.0f);
}

TEST_F(UiTest, NonFiniteLayoutValuesAreRefusedWithAnError) {
    // The console is muted because the errors below are expected. It is switched back on before
    // the checks.
    log::setConsole(false);
    GameObject& canvas = makeCanvas("Canvas");
    RectTransform& rt = makeElement("Box", canvas, {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {50, 20}});
    // Created after the valid setup, so the line count at the end covers just the three refused
    // calls.
    LogCapture capture;
    // One bad component rejects the whole vector: the valid 5 must not reach the height, and the
    // rect stays 50x20. The pivot call has two bad components but still logs one line.
    rt.setSizeDelta({kNaN, 5});
    rt.setAnchoredPosition({0, kInf});
    rt.setPivot({kNaN, kNaN});
    log::setConsole(true);
    EXPECT_TRUE(rectNear(rt.screenRect({1280, 720}), {10, 10, 50, 20}));
    EXPECT_TRUE(capture.containsPart("Canvas/Box"));
    EXPECT_EQ(capture.lines().size(), 3u);
}

// --- Images -----------------------------------------------------------------------------------------------

TEST_F(UiTest, PreserveAspectFitsThePictureAndSlidesItTowardsThePivot) {
    // The picture is scaled by the smaller axis ratio and the pivot shares out the space left
    // over. In a 400x200 rect a 100x100 picture gets min(4, 2) = 2 and becomes 200x200, leaving
    // 200 pixels across. The centred rect starts at x = 440, so pivot 0.5 puts the picture at 440
    // + 100 = 540. With pivot 0 it sits at the rect's left edge, with pivot 1 at its right.
    struct Case {
        const char* name;
        Vec2 pivot;
        Vec2 rectSize;
        Vec2 pictureSize;
        bool preserve;
        Rect expected;
    };
    // Every rect has its pivot at the screen centre (640, 360); the canvas scale is 1.
    const Case cases[] = {
        {"wide rect, square picture, centred", {0.5f, 0.5f}, {400, 200}, {100, 100}, true, {540, 260, 200, 200}},
        {"wide rect, pivot bottom-left", {0, 0}, {400, 200}, {100, 100}, true, {640, 360, 200, 200}},
        {"wide rect, pivot top-right", {1, 1}, {400, 200}, {100, 100}, true, {440, 160, 200, 200}},
        {"tall rect, wide picture", {0.5f, 0.5f}, {100, 400}, {200, 100}, true, {590, 335, 100, 50}},
        {"tall rect, pivot at the top", {0.5f, 1}, {100, 400}, {200, 100}, true, {590, 310, 100, 50}},
        {"off stretches", {0.5f, 0.5f}, {400, 200}, {100, 100}, false, {440, 260, 400, 200}},
        {"unknown picture size stretches", {0.5f, 0.5f}, {400, 200}, {0, 0}, true, {440, 260, 400, 200}},
        {"bad picture size stretches", {0.5f, 0.5f}, {400, 200}, {kNaN, -3}, true, {440, 260, 400, 200}},
    };
    GameObject& canvas = makeCanvas("Canvas");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform& rt = makeElement(c.name, canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, c.pivot, {0, 0}, c.rectSize});
        Image& image = rt.gameObject().addComponent<Image>();
        // The size is set by hand, so the test needs no picture to be loaded. Sizes that are zero,
        // negative or NaN count as unknown and leave the rect stretched.
        image.setPictureSize(c.pictureSize);
        image.setPreserveAspect(c.preserve);
        EXPECT_TRUE(rectNear(image.drawRect({1280, 720}), c.expected));
    }
    // An Image on an object without a RectTransform has nowhere to draw and must answer with an
    // empty rect.
    Image& bare = scene().createObject("Bare").addComponent<Image>();
    bare.setPreserveAspect(true);
    EXPECT_TRUE(rectNear(bare.drawRect({1280, 720}), {}));
}

// The radius is scaled first and clamped after: 80 * 1.5 = 120 is cut to 75, half of the 150 pixel
// height. The limit comes from the drawn picture, not the element: a 100x200 picture in the
// 300x150 rect is drawn 75x150, so 60 * 1.5 = 90 is cut to 37.5.
TEST_F(UiTest, CornerRadiusScalesAndNeverExceedsHalfTheShorterSide) {
    struct Case {
        const char* name;
        float radius;
        Vec2 pictureSize;  // preserved aspect when set
        float pixels;
    };
    // 200x100 reference pixels at scale 1.5: a 300x150 rect.
    const Case cases[] = {
        {"scaled", 20, {0, 0}, 30},
        {"clamped to half the height", 80, {0, 0}, 75},
        {"negative is square", -5, {0, 0}, 0},
        {"NaN is square", kNaN, {0, 0}, 0},
        {"clamped to the drawn picture", 60, {100, 200}, 37.5f},
    };
    GameObject& canvas = makeCanvas("Canvas");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform& rt = makeElement(c.name, canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}});
        RoundedImage& image = rt.gameObject().addComponent<RoundedImage>();
        image.setCornerRadius(c.radius);
        image.setPictureSize(c.pictureSize);
        // On for every case, but it has an effect only in the last one, since a {0, 0} picture
        // size stretches.
        image.setPreserveAspect(true);
        EXPECT_NEAR(image.cornerRadiusPixels({1920, 1080}), c.pixels, 1e-3f);
        EXPECT_FLOAT_EQ(image.cornerRadiusPixels({0, 0}), 0.0f);
    }
}

TEST_F(UiTest, ColoursAndAlphaAreClampedToTheUnitRange) {
    GameObject& o = scene().createObject("Label");
    Image& image = o.addComponent<Image>();
    Text& text = o.addComponent<Text>();
    // One value for each kind of input: too high, too low, in range and NaN. NaN must end as 0,
    // because a NaN kept in the colour would also make the == comparison below fail.
    const Vec4 wild{2.0f, -1.0f, 0.5f, kNaN};
    const Vec4 clamped{1.0f, 0.0f, 0.5f, 0.0f};
    image.setColor(wild);
    text.setColor(wild);
    EXPECT_TRUE(image.color() == clamped) << str(image.color());
    EXPECT_TRUE(text.color() == clamped) << str(text.color());

    const struct {
        float in, out;
    } alphas[] = {{0.25f, 0.25f}, {1.5f, 1.0f}, {-0.5f, 0.0f}, {kNaN, 0.0f}, {kInf, 1.0f}};
    // The comparison is exact: a clamped alpha is 0 or 1, and 0.25 has an exact binary form.
    // Infinity counts as too large and gives 1, while NaN gives 0.
    for (auto a : alphas) {
        SCOPED_TRACE(a.in);
        image.setAlpha(a.in);
        EXPECT_EQ(image.alpha(), a.out);
    }
}

// --- Text -------------------------------------------------------------------------------------------------

std::string describe(const std::vector<TextRun>& runs) {
    std::ostringstream out;
    for (const TextRun& r : runs)
        out << "[" << r.text << (r.bold ? " bold " : " ") << str(r.color) << "]";
    return out.str();
}

// The size check comes first so that indexing b stays in bounds. Text and weight must match
// exactly; colours get a tolerance because some come from bytes divided by 255.
bool sameRuns(const std::vector<TextRun>& a, const std::vector<TextRun>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].text != b[i].text || a[i].bold != b[i].bold) return false;
        for (int k = 0; k < 4; ++k)
            if (std::abs(a[i].color[k] - b[i].color[k]) > 1e-4f) return false;
    }
    return true;
}

TEST(RichText, TagsBecomeRunsAndBadTagsStayAsText) {
    const Vec4 base{0.2f, 0.4f, 0.6f, 0.5f};
    // Tag colours keep the base alpha as a factor.
    const Vec4 red{1, 0, 0, 0.5f};
    const Vec4 blue{0, 0, 1, 0.5f};
    // Hex 80 is 128, so the tag's own alpha is 128 / 255 = 0.502, and with the base alpha 0.5 the
    // result is about 0.251.
    const Vec4 halfGreen{0, 1, 0, 0.5f * 128.0f / 255.0f};
    struct Case {
        std::string text;
        std::vector<TextRun> runs;
    };
    // Expected result for input that holds no valid tag pair: one run with the whole string, angle
    // brackets included, in the base style.
    auto plain = [&](const std::string& s) { return std::vector<TextRun>{{s, base, false}}; };
    // A closing tag pairs only with the innermost open tag of its kind. In "<b>x<b>y</b>" the
    // close takes the second <b>, and the first, never closed, stays as text. When pairs cross, as
    // in "<b><color=red>x</b></color>", the </b> meets an open colour and stays as text inside the
    // red run. Neighbouring runs of equal style merge, as "a" and "b" do into "ab", and empty runs
    // are dropped.
    const Case cases[] = {
        {"plain text", plain("plain text")},
        {"a <b>bold</b> c", {{"a ", base, false}, {"bold", base, true}, {" c", base, false}}},
        {"<color=red>R</color>g", {{"R", red, false}, {"g", base, false}}},
        {"<COLOR=#00FF0080>G</Color>", {{"G", halfGreen, false}}},
        {"<color=\"blue\"><b>x</b>y</color>", {{"x", blue, true}, {"y", blue, false}}},
        {"<color=red>r<color=#0000ff>b</color>r</color>", {{"r", red, false}, {"b", blue, false}, {"r", red, false}}},
        {"<b>a</b><b>b</b>", {{"ab", base, true}}},
        {"<b></b>", {}},
        {"", {}},
        {"<color=banana>x</color>", plain("<color=banana>x</color>")},
        {"<b>unclosed", plain("<b>unclosed")},
        {"stray </b> close", plain("stray </b> close")},
        {"<b>x<b>y</b>", {{"<b>x", base, false}, {"y", base, true}}},
        {"<b><color=red>x</b></color>", {{"<b>", base, false}, {"x</b>", red, false}}},
        {"1 <2 <b>3</b>", {{"1 <2 ", base, false}, {"3", base, true}}},
        {"<><color=><color=#12345><color=#12345g><b >", plain("<><color=><color=#12345><color=#12345g><b >")},
        {"x>y< <b", plain("x>y< <b")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto runs = parseRichText(c.text, base);
        EXPECT_TRUE(sameRuns(runs, c.runs)) << "got " << describe(runs) << "\nwant " << describe(c.runs);
    }
}

TEST(RichText, TextComponentUsesItsColourAndCanShowTagsLiterally) {
    TestApp t;
    Text& text = t.scene().createObject("Label").addComponent<Text>();
    text.setColor({0, 0, 0, 0.5f});
    // The last tag lacks its ">", so it is not a tag at all; that leaves <b> unclosed, and both
    // stay visible. The colour pair before them still works, so one bad tag does not spoil the
    // rest.
    text.setText("Kill <color=red>10</color> <b>zombies</b");
    EXPECT_EQ(text.plainText(), "Kill 10 <b>zombies</b");
    EXPECT_TRUE(sameRuns(text.runs(), {{"Kill ", {0, 0, 0, 0.5f}, false},
                                       {"10", {1, 0, 0, 0.5f}, false},
                                       {" <b>zombies</b", {0, 0, 0, 0.5f}, false}}))
        << describe(text.runs());

    // With rich text off, the raw string comes back as a single run in the component's colour.
    text.setRichText(false);
    EXPECT_EQ(text.plainText(), text.text());
    EXPECT_TRUE(sameRuns(text.runs(), {{text.text(), {0, 0, 0, 0.5f}, false}})) << describe(text.runs());
    // Empty text yields no runs, rather than one run with an empty string.
    text.setText("");
    EXPECT_TRUE(text.runs().empty());
}

// --- Buttons ----------------------------------------------------------------------------------------------

TEST_F(UiTest, ButtonListenersRunInOrderAndKeepTheirOwnState) {
    Button& button = scene().createObject("Play").addComponent<Button>();
    std::vector<std::string> calls;
    button.addClickListener([&] { calls.push_back("a"); });
    // The counter lives inside the listener itself. Getting "count1" and then "count2" shows that
    // a click runs the stored listener, not a new copy that would start from 0 each time.
    button.addClickListener([&calls, n = 0]() mutable { calls.push_back("count" + std::to_string(++n)); });
    log::setConsole(false);
    LogCapture capture;
    // An empty function is refused with an error that names the button and takes no place in the
    // list: the count ends at 3, for "a", the counter and "b".
    button.addClickListener({});
    log::setConsole(true);
    button.addClickListener([&] { calls.push_back("b"); });

    EXPECT_TRUE(capture.containsPart("Play"));
    EXPECT_EQ(button.listenerCount(), 3u);
    EXPECT_TRUE(button.click());
    EXPECT_TRUE(button.click());
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "count1", "b", "a", "count2", "b"}));
}

TEST_F(UiTest, RewiringDuringAClickTakesEffectOnTheNextOne) {
    Button& button = scene().createObject("Next").addComponent<Button>();
    std::vector<std::string> calls;
    // This listener removes itself while it is running and then goes on using its captures, so
    // click() has to keep it alive until it returns. The click also works through the listeners as
    // they stood when it began: "second" still runs although the list was cleared, and "rewired"
    // waits for the next click.
    button.addClickListener([&] {
        calls.push_back("first");
        button.removeAllListeners();
        button.addClickListener([&] { calls.push_back("rewired"); });
    });
    button.addClickListener([&] { calls.push_back("second"); });

    button.click();
    button.click();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "rewired"}));
    button.removeAllListeners();
    EXPECT_TRUE(button.click());  // still taken, just nobody listening
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(UiTest, ClickIsIgnoredUnlessTheButtonIsShownEnabledAndInteractable) {
    struct Case {
        const char* name;
        // Called with off = true to apply the obstacle and with false to lift it. The second click
        // shows that the refusal was due to that obstacle and that the listener survived it.
        std::function<void(GameObject& window, Button& button, bool off)> set;
    };
    const Case cases[] = {
        {"not interactable", [](GameObject&, Button& b, bool off) { b.setInteractable(!off); }},
        {"window hidden", [](GameObject& w, Button&, bool off) { off ? hide(&w) : show(&w); }},
        {"button object inactive", [](GameObject&, Button& b, bool off) { b.gameObject().setActive(!off); }},
        {"component disabled", [](GameObject&, Button& b, bool off) { b.setEnabled(!off); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window and button for each case, so no state carries over. The button sits under
        // the window because one case hides only the parent.
        GameObject& window = scene().createObject("Window");
        Button& button = scene().createObject("Button", &window).addComponent<Button>();
        int clicks = 0;
        button.addClickListener([&] { ++clicks; });
        c.set(window, button, true);
        EXPECT_FALSE(button.click());
        EXPECT_EQ(clicks, 0);
        c.set(window, button, false);
        EXPECT_TRUE(button.click());
        EXPECT_EQ(clicks, 1);
    }
}

// --- Tap dispatch -----------------------------------------------------------------------------------------

// Two windows on a 1280x720 screen at scale 1. Back's button spans x 440..840, Front's 640..1040, both
// y 260..460; Front comes later in the hierarchy, so it is on top where they overlap.
class UiDispatchTest : public UiTest {
protected:
    // The order of creation is the drawing order: the front window is made second, so it comes
    // later in the hierarchy and wins in the overlap. GoogleTest calls this before each test body,
    // so the pointers below are set by then.
    void SetUp() override {
        ui = UiSystem::of(scene());
        backWindow = &makeCanvas("BackWindow");
        frontWindow = &makeCanvas("FrontWindow");
        back = &makeButton("Back", *backWindow, {0, 0});
        front = &makeButton("Front", *frontWindow, {200, 0});
    }

    // The listener copies the name, since the reference passed in need not outlive this call,
    // while the listener stays with the button. It also holds the fixture pointer in order to
    // write to presses.
    Button& makeButton(const std::string& name, GameObject& window, Vec2 offset) {
        RectTransform& rt = makeElement(name, window, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, offset, {400, 200}});
        Button& b = rt.gameObject().addComponent<Button>();
        b.addClickListener([this, name] { presses.push_back(name); });
        return b;
    }

    // A whole tap: down for one frame, still held for one, then lifted.
    void tap(Vec2 at) {
        // The press happens on the frame that sees the touch begin; the second frame checks that
        // holding adds nothing. Lifting the finger and running one more frame leaves no touch held
        // for the next tap.
        Input& input = t.app->input();
        input.queueTouch(3, TouchPhase::Began, at);
        t.frames(2);
        input.queueTouch(3, TouchPhase::Ended, at);
        t.frames(1);
    }

    // What a tap where the two buttons overlap, then one where only Front lies, presses.
    void expectTaps(const std::vector<std::string>& atOverlap, const std::vector<std::string>& atFrontOnly) {
        presses.clear();
        tap(kOverlap);
        EXPECT_EQ(presses, atOverlap);
        presses.clear();
        tap(kFrontOnly);
        EXPECT_EQ(presses, atFrontOnly);
    }

    // At y = 360, inside both buttons' 260..460: x = 700 lies in the shared 640..840, 500 only in
    // Back and 1000 only in Front.
    static inline const Vec2 kOverlap{700, 360};
    static inline const Vec2 kBackOnly{500, 360};
    static inline const Vec2 kFrontOnly{1000, 360};

    UiSystem* ui = nullptr;
    GameObject* backWindow = nullptr;
    GameObject* frontWindow = nullptr;
    Button* back = nullptr;
    Button* front = nullptr;
    std::vector<std::string> presses;
};

TEST_F(UiDispatchTest, TapPressesOnlyTheTopmostButtonUnderIt) {
    // Asking again must return the system made in SetUp, not a second one for the same scene.
    ASSERT_EQ(UiSystem::of(scene()), ui);
    struct Case {
        const char* name;
        Vec2 at;
        std::vector<std::string> pressed;
    };
    // Rects are half open: the left edge at 440 belongs to Back, the right edge at 1040 no longer
    // belongs to Front. Two buttons side by side therefore never share a point.
    const Case cases[] = {
        {"overlap", kOverlap, {"Front"}},
        {"back only", kBackOnly, {"Back"}},
        {"front only", kFrontOnly, {"Front"}},
        {"right edge is outside", {1040, 360}, {}},
        {"left edge is inside", {440, 360}, {"Back"}},
        {"nothing there", {100, 100}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        presses.clear();
        tap(c.at);
        EXPECT_EQ(presses, c.pressed);
    }
}

TEST_F(UiDispatchTest, HiddenOrUnpressableTopButtonLetsTheOneBelowTakeTheTap) {
    struct Case {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> atOverlap;
        std::vector<std::string> atFrontOnly;
        // What shownButtons() lists, in hierarchy order. It leaves out buttons that cannot be
        // pressed, not just hidden ones. A zero-size screen still lists both, yet no tap lands,
        // because their rects are empty.
        std::vector<Button*> shown;
    };
    const Case cases[] = {
        {"front window hidden", [&] { hide(frontWindow); }, {"Back"}, {}, {back}},
        {"front not interactable", [&] { front->setInteractable(false); }, {"Back"}, {}, {back}},
        {"front disabled", [&] { front->setEnabled(false); }, {"Back"}, {}, {back}},
        {"both windows hidden", [&] {
             hide(frontWindow);
             hide(backWindow);
         }, {}, {}, {}},
        {"zero-size screen", [&] { t.app->input().setScreenSize(0, 0); }, {}, {}, {back, front}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        // Read straight after the change, before any frame has run, so the list must already
        // reflect it.
        EXPECT_EQ(ui->shownButtons(), c.shown);
        expectTaps(c.atOverlap, c.atFrontOnly);

        // Everything a case may have changed is put back, whichever case it was, so each one
        // starts from the same state.
        show(frontWindow);
        show(backWindow);
        front->setInteractable(true);
        front->setEnabled(true);
        t.app->input().setScreenSize(1280, 720);
    }
}

TEST_F(UiDispatchTest, MouseClickPressesOnceAndShowsThePressedLookWhileHeld) {
    Input& input = t.app->input();
    // A full press and release of a button other than 0 must have no effect, even right over
    // Front.
    input.queueMouseButton(1, true, kOverlap);
    t.frames(1);
    input.queueMouseButton(1, false, kOverlap);
    t.frames(1);
    EXPECT_TRUE(presses.empty()) << "only the primary button presses";

    // The press counts on the way down, not on release: it is recorded after the first frame, with
    // the button still held.
    input.queueMouseButton(0, true, kOverlap);
    t.frames(1);
    EXPECT_EQ(presses, std::vector<std::string>{"Front"});
    EXPECT_TRUE(front->pressed());
    EXPECT_FALSE(back->pressed());

    t.frames(3);
    EXPECT_EQ(presses.size(), 1u) << "holding does not repeat the press";
    EXPECT_TRUE(front->pressed());

    input.queueMouseButton(0, false, kOverlap);
    t.frames(1);
    EXPECT_FALSE(front->pressed());
}

TEST_F(UiDispatchTest, EachTapOfAFrameSeesWhatEarlierClicksChanged) {
    // Added after the fixture's own listener, so "Front" is recorded before the window hides.
    front->addClickListener([&] { hide(frontWindow); });
    Input& input = t.app->input();
    // Both touches begin in the same frame. The first presses Front and hides its window, so the
    // second has to be looked up afresh and finds Back.
    input.queueTouch(1, TouchPhase::Began, kOverlap);
    input.queueTouch(2, TouchPhase::Began, kOverlap);
    t.frames(1);
    EXPECT_EQ(presses, (std::vector<std::string>{"Front", "Back"}));
    // Both fingers are still down over Back; the hidden Front button must not look pressed.
    EXPECT_FALSE(front->pressed());
    EXPECT_TRUE(back->pressed());
}

}  // namespace

namespace {

// Buttons and blockers are found through what has joined the UI system, so whatever comes, goes or moves
// between two taps must show in the second.
TEST_F(UiDispatchTest, TapsFollowButtonsMadeDestroyedMovedAndBlockedBetweenThem) {
    // Filled in by the second case and used by the later ones. The lambdas capture these pointers
    // by reference, so they see the value at the time they run, not the null here.
    GameObject* lateWindow = nullptr;
    Button* late = nullptr;
    struct Case {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> atOverlap;
        std::vector<std::string> atFrontOnly;
    };
    // The cases build on each other and nothing is undone between them, so their order is fixed.
    // Once the first has destroyed Front, no later case may use that pointer.
    const Case cases[] = {
        {"front destroyed", [&] { scene().destroy(front->gameObject()); }, {"Back"}, {}},
        {"a window made later", [&] {
             lateWindow = &makeCanvas("LateWindow");
             late = &makeButton("Late", *lateWindow, {200, 0});
         }, {"Late"}, {"Late"}},
        {"a button disabled from the start, enabled later", [&] {
             // The frame in between lets the UI system run while the button is disabled, so that
             // enabling it again has to bring it back.
             late->setEnabled(false);
             t.frames(1);
             late->setEnabled(true);
         }, {"Late"}, {"Late"}},
        {"the back window moved into the late one", [&] { backWindow->setParent(lateWindow); }, {"Back"}, {"Late"}},
        {"the late button moved into the back window", [&] { late->gameObject().setParent(backWindow); },
         {"Late"}, {"Late"}},
        {"a blocker over the back window", [&] {
             // Made last under the back window, the cover lies above both buttons, which are in
             // that window by now. It stretches over the whole area, so neither tap point gets
             // through.
             GameObject& cover = scene().createObject("Cover", backWindow);
             auto& rt = cover.addComponent<RectTransform>();
             rt.setAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
             rt.setSizeDelta({0.0f, 0.0f});
             cover.addComponent<ModalBlocker>();
         }, {}, {}},
        {"the blocker destroyed", [&] { scene().destroy(*scene().findPath("LateWindow/BackWindow/Cover")); }, {"Late"}, {"Late"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        // A whole frame passes between the change and the taps, so what is tested is the state
        // that lasts, not just the moment of the change.
        t.frames(1);
        expectTaps(c.atOverlap, c.atFrontOnly);
    }
}

}  // namespace
