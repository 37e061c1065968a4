// The UI pieces a modal, scrolling window is made of: scaled elements, blockers, masks, vertical stacks,
// and a mesh drawn into a picture.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/scene.h"
#include "engine/render/draw_list.h"
#include "engine/render/mesh_picture.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/modal_blocker.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/vertical_layout.h"
#include "support/test_app.h"

using namespace engine;

namespace {

// UiSystem::of runs before the first element exists, and ui() dereferences the scene's system
// without a check, so it depends on that call in the constructor. The window's Canvas keeps its
// default settings, which give scale 1 on this screen.
struct UiRig {
    testing_support::TestApp t;
    GameObject* window = nullptr;
    UiRig() {
        t.app->input().setScreenSize(1280, 720);
        UiSystem::of(t.scene());
        window = &t.scene().createObject("Window");
        window->addComponent<Canvas>();
        window->addComponent<RectTransform>();
    }
    Scene& scene() { return t.scene(); }
    UiSystem& ui() { return *scene().system<UiSystem>(); }
    // Sets position and size only; anchors and pivot keep their defaults, which centre the element
    // on its parent. An offset of {100, 0} in the window puts the centre at x = 640 + 100 = 740.
    RectTransform& element(const std::string& name, GameObject& parent, Vec2 at, Vec2 size) {
        GameObject& o = scene().createObject(name, &parent);
        auto& rt = o.addComponent<RectTransform>();
        rt.setAnchoredPosition(at);
        rt.setSizeDelta(size);
        return rt;
    }
    Button& button(const std::string& name, GameObject& parent, Vec2 at, Vec2 size) {
        RectTransform& rt = element(name, parent, at, size);
        rt.gameObject().addComponent<Image>();
        return rt.gameObject().addComponent<Button>();
    }
};

// Must match the size given to the input in UiRig: screenRect() takes it as an argument,
// buttonAt() and reachable() do not, and the tests rely on both agreeing.
constexpr Vec2 kScreen{1280.0f, 720.0f};

}  // namespace

TEST(UiScale, AScaledElementGrowsAboutItsPivotWithWhatItHolds) {
    UiRig rig;
    RectTransform& box = rig.element("Box", *rig.window, {100.0f, 0.0f}, {100.0f, 100.0f});
    RectTransform& inner = rig.element("Inner", box.gameObject(), {20.0f, 0.0f}, {10.0f, 10.0f});
    box.transform().setLocalScale({1.5f, 1.5f, 1.0f});
    const Rect r = box.screenRect(kScreen);
    EXPECT_FLOAT_EQ(r.width, 150.0f);
    EXPECT_FLOAT_EQ(r.height, 150.0f);
    EXPECT_FLOAT_EQ(r.center().x, 740.0f);  // the pivot stays put
    EXPECT_FLOAT_EQ(r.center().y, 360.0f);
    // The parent's scale multiplies the child's offset as well as its size: 20 * 1.5 = 30 pixels
    // from the box's centre, and 10 * 1.5 = 15 wide.
    const Rect i = inner.screenRect(kScreen);
    EXPECT_FLOAT_EQ(i.width, 15.0f);
    EXPECT_FLOAT_EQ(i.center().x, 740.0f + 30.0f);
    EXPECT_FLOAT_EQ(inner.scaleFactor(kScreen), 1.5f);  // text inside grows too
}

TEST(UiBlocker, NothingUnderABlockerTakesATap) {
    UiRig rig;
    Button& under = rig.button("Under", *rig.window, {0.0f, 0.0f}, {200.0f, 100.0f});
    GameObject& modal = rig.scene().createObject("Modal", rig.window);
    auto& cover = modal.addComponent<RectTransform>();
    // Anchors at opposite corners with a zero size delta stretch the cover over the whole window,
    // and so over Under's centre.
    cover.setAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    cover.setSizeDelta({0.0f, 0.0f});
    ModalBlocker& blocker = modal.addComponent<ModalBlocker>();
    // A child of the blocker's own object stays tappable. Its centre is at y = 360 - 200 = 160 and
    // it spans y 110..210, clear of Under's 310..410, so the two probe points never compete.
    Button& above = rig.button("Above", modal, {0.0f, -200.0f}, {200.0f, 100.0f});
    struct Case {
        const char* name;
        std::function<void()> change;
        Button* atCentre;
        Button* atAbove;
    };
    // The cases run in order on the same objects. The third turns the blocker back on before
    // hiding the window, so hiding alone must be what frees Under.
    const Case cases[] = {
        {"blocker shown", [] {}, nullptr, &above},
        {"blocker disabled", [&] { blocker.setEnabled(false); }, &under, &above},
        {"blocker's window hidden", [&] { blocker.setEnabled(true); modal.setActive(false); }, &under, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_EQ(rig.ui().buttonAt({640.0f, 360.0f}), c.atCentre);
        EXPECT_EQ(rig.ui().buttonAt({640.0f, 160.0f}), c.atAbove);
        EXPECT_EQ(rig.ui().reachable(under), c.atCentre == &under);
    }
}

// Half spans y 410..510 and the frame ends at 460, so 50 of its 100 pixels remain. A tap at y =
// 470 is inside Half's own rect but beyond the mask. Out spans 610..710 and gets no draw element.
TEST(UiMask, OutsideItsFrameNothingIsDrawnOrTapped) {
    UiRig rig;
    RectTransform& frame = rig.element("Frame", *rig.window, {0.0f, 0.0f}, {400.0f, 200.0f});  // 440..840 x 260..460
    frame.gameObject().addComponent<RectMask>();
    Button& half = rig.button("Half", frame.gameObject(), {0.0f, 100.0f}, {200.0f, 100.0f});  // 310..410: half out
    Button& out = rig.button("Out", frame.gameObject(), {0.0f, 300.0f}, {200.0f, 100.0f});
    rig.scene().findPath("Window/Frame/Half")->getComponent<Image>()->setPictureName("p");

    EXPECT_EQ(rig.ui().buttonAt({640.0f, 450.0f}), &half);
    EXPECT_EQ(rig.ui().buttonAt({640.0f, 470.0f}), nullptr);
    EXPECT_FALSE(rig.ui().reachable(out));
    EXPECT_FALSE(rig.ui().reachable(half));  // its centre lies on the frame's edge, outside

    const DrawList list = buildDrawList(rig.scene(), kScreen);
    EXPECT_TRUE(list.elementsOf(out.gameObject()).empty());
    const auto drawn = list.elementsOf(half.gameObject());
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_FLOAT_EQ(drawn[0]->rect.yMax(), 460.0f);
    EXPECT_FLOAT_EQ(drawn[0]->rect.height, 50.0f);
    // The picture is cut, not squeezed: its lower half is shown (rows from the top: v from 0.5 to 1).
    float vMin = 1.0f, vMax = 0.0f;
    // The element's vertices are a run inside the shared uiVertices. The limits start reversed, so
    // values in 0..1 can only widen the range.
    for (uint32_t i = drawn[0]->firstVertex; i < drawn[0]->firstVertex + drawn[0]->vertexCount; ++i) {
        vMin = std::min(vMin, list.uiVertices[i].uv.y);
        vMax = std::max(vMax, list.uiVertices[i].uv.y);
    }
    EXPECT_FLOAT_EQ(vMin, 0.5f);
    EXPECT_FLOAT_EQ(vMax, 1.0f);
}

TEST(UiStack, ShownChildrenStackFromTheTopWithoutGaps) {
    UiRig rig;
    RectTransform& list = rig.element("List", *rig.window, {0.0f, 0.0f}, {300.0f, 0.0f});
    auto& layout = list.gameObject().addComponent<VerticalLayout>();
    layout.spacing = 10.0f;
    layout.padding = 5.0f;
    RectTransform& a = rig.element("A", list.gameObject(), {0.0f, 0.0f}, {0.0f, 40.0f});
    RectTransform& b = rig.element("B", list.gameObject(), {0.0f, 0.0f}, {0.0f, 60.0f});
    RectTransform& c = rig.element("C", list.gameObject(), {0.0f, 0.0f}, {0.0f, 20.0f});
    b.gameObject().setActive(false);
    // No frame runs in this test, so arrange() is called by hand after each change. It skips the
    // inactive B along with its gap, writes the list's height and stretches the zero-width
    // children to the list's 300.
    layout.arrange();
    EXPECT_FLOAT_EQ(list.sizeDelta().y, 5.0f + 40.0f + 10.0f + 20.0f + 5.0f);
    const Rect top = list.screenRect(kScreen);
    EXPECT_FLOAT_EQ(a.screenRect(kScreen).yMax(), top.yMax() - 5.0f);
    EXPECT_FLOAT_EQ(c.screenRect(kScreen).yMax(), top.yMax() - 55.0f);
    EXPECT_FLOAT_EQ(c.screenRect(kScreen).width, 300.0f);
    b.gameObject().setActive(true);
    layout.arrange();
    EXPECT_FLOAT_EQ(list.sizeDelta().y, 150.0f);
    // The list grows about its centre, so its top edge has moved and must be read afresh. C's top
    // is 5 + 40 + 10 + 60 + 10 = 125 below it.
    EXPECT_FLOAT_EQ(c.screenRect(kScreen).yMax(), list.screenRect(kScreen).yMax() - 125.0f);
}

TEST(MeshPicture, ABoxFillsItsPictureInsideTheMarginLitByItsFaces) {
    MeshData cube;
    MeshBuilder(cube).box({0.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f});
    MeshPictureView view;
    view.width = 64;
    view.height = 32;
    view.margin = 4;
    // The margin leaves 56 x 24 pixels for a box 2 wide and 1 high, so the scale is min(56 / 2, 24
    // / 1) = 24 pixels a unit.
    const PictureLibrary::Picture pic = drawMeshPicture(cube, view);
    ASSERT_EQ(pic.rgba.size(), 64u * 32u * 4u);
    auto at = [&](int x, int y) { return &pic.rgba[(static_cast<size_t>(y) * 64 + x) * 4]; };
    EXPECT_EQ(at(32, 16)[3], 255);  // the middle is the box's front face
    EXPECT_GT(at(32, 16)[0], 100);  // red, lit
    EXPECT_EQ(at(32, 16)[1], 0);
    EXPECT_EQ(at(1, 1)[3], 0);  // the margin stays clear
    EXPECT_EQ(at(62, 30)[3], 0);
    // Fitted by its long side: 2 units over the 56 pixels inside the margin, so 48 pixels from x = 8.
    EXPECT_EQ(at(9, 16)[3], 255);
    EXPECT_EQ(at(6, 16)[3], 0);
    // Nothing to draw: only the background.
    view.background = {0.0f, 0.0f, 1.0f, 1.0f};
    const PictureLibrary::Picture empty = drawMeshPicture(MeshData{}, view);
    EXPECT_EQ(empty.rgba[2], 255);
    EXPECT_EQ(empty.rgba[0], 0);
}
