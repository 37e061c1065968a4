// The shop as a phone player meets it: the item list scrolls by dragging with inertia inside its frame,
// taps on it still press its buttons, every window fits both orientations, and each gun has its picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "content/shop_window.h"
#include "engine/render/draw_list.h"
#include "engine/render/picture_library.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "shop/shop_rig.h"

using namespace shop_testing;

namespace {

// Twelve guns in one category: far more than the frame holds.
content::ShopData longList() {
    std::vector<content::ItemData> items;
    for (int i = 0; i < 12; ++i) items.push_back(itemData("Gun" + std::to_string(i), i % 6, "ALL", 100 * (i + 1)));
    return shopOf({"ALL"}, items);
}

void touch(ShopRig& rig, engine::TouchPhase phase, engine::Vec2 at) {
    rig.t.app->input().queueTouch(0, phase, at);
    rig.t.frames(1);
}

// A finger from `from` to `to` in `steps` frames, then lifted.
void drag(ShopRig& rig, engine::Vec2 from, engine::Vec2 to, int steps) {
    touch(rig, engine::TouchPhase::Began, from);
    for (int i = 1; i <= steps; ++i) touch(rig, engine::TouchPhase::Moved, from + (to - from) * (float(i) / steps));
    touch(rig, engine::TouchPhase::Ended, to);
}

engine::Vec2 centreOf(ShopRig& rig, const std::string& path) {
    const auto& in = rig.t.app->input();
    return rig.at(path)->getComponent<engine::RectTransform>()->screenRect({float(in.screenWidth()), float(in.screenHeight())}).center();
}

}  // namespace

TEST(ShopList, DragScrollsWithInertiaInsideItsFrame) {
    ShopRig rig(longList(), {{keys::Money, 100000}, {keys::CurrentLevel, 9}});
    rig.openCategory("ALL");
    auto* scroll = rig.at("WeaponWindow/ItemPanel/Viewport")->getComponent<engine::ScrollRect>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_FLOAT_EQ(scroll->position(), 0.0f);
    EXPECT_GT(scroll->maxPosition(), 1000.0f);
    // The last gun lies below the frame: not drawn there and not reachable.
    const std::string last = ShopRig::itemPath("Gun11") + "/PurchaseButton";
    EXPECT_FALSE(rig.ui().reachable(*rig.button(last)));
    const engine::DrawList before = engine::buildDrawList(rig.scene(), {1280.0f, 720.0f});
    EXPECT_TRUE(before.elementsOf(*rig.at(last)).empty());

    // A quick flick up: the list follows, then glides on after the finger lifts and slows down.
    drag(rig, {640.0f, 250.0f}, {640.0f, 450.0f}, 4);
    const float released = scroll->position();
    EXPECT_GE(released, 190.0f);
    EXPECT_GT(scroll->velocity(), 0.0f);
    rig.t.frames(10);
    const float glided = scroll->position();
    EXPECT_GT(glided, released);
    rig.t.runFor(5.0);
    EXPECT_FLOAT_EQ(scroll->velocity(), 0.0f);
    const float rest = scroll->position();
    EXPECT_LE(rest, scroll->maxPosition());

    // Dragged far beyond the end, it stops with its last item at the frame's bottom.
    for (int i = 0; i < 6; ++i) drag(rig, {640.0f, 110.0f}, {640.0f, 560.0f}, 3);
    rig.t.runFor(3.0);
    EXPECT_FLOAT_EQ(scroll->position(), scroll->maxPosition());
    EXPECT_TRUE(rig.ui().reachable(*rig.button(last)));
    EXPECT_FALSE(rig.ui().reachable(*rig.button(ShopRig::itemPath("Gun0") + "/PurchaseButton")));
    // And back to the top the other way.
    for (int i = 0; i < 6; ++i) drag(rig, {640.0f, 560.0f}, {640.0f, 110.0f}, 3);
    rig.t.runFor(3.0);
    EXPECT_FLOAT_EQ(scroll->position(), 0.0f);
}

TEST(ShopList, ATapPressesWhereADragOnlyScrolls) {
    ShopRig rig(longList(), {{keys::Money, 100000}, {keys::CurrentLevel, 9}});
    rig.openCategory("ALL");
    const engine::Vec2 buy = centreOf(rig, ShopRig::itemPath("Gun0") + "/PurchaseButton");
    // A drag that starts on the button asks nothing.
    drag(rig, buy, buy + engine::Vec2(0.0f, 120.0f), 4);
    EXPECT_FALSE(rig.shown("WeaponWindow/ConfirmationPanel"));
    rig.t.runFor(3.0);
    for (int i = 0; i < 6; ++i) drag(rig, {640.0f, 560.0f}, {640.0f, 110.0f}, 3);
    rig.t.runFor(3.0);
    // A tap on it asks when the finger lifts.
    const engine::Vec2 again = centreOf(rig, ShopRig::itemPath("Gun0") + "/PurchaseButton");
    touch(rig, engine::TouchPhase::Began, again);
    EXPECT_FALSE(rig.shown("WeaponWindow/ConfirmationPanel"));
    touch(rig, engine::TouchPhase::Ended, again);
    EXPECT_TRUE(rig.shown("WeaponWindow/ConfirmationPanel"));
}

TEST(ShopLayout, EveryWindowFitsLandscapeAndPortrait) {
    struct Case {
        const char* name;
        engine::Vec2 screen;
    };
    for (const Case c : {Case{"1280x720", {1280.0f, 720.0f}}, Case{"720x1280", {720.0f, 1280.0f}}}) {
        SCOPED_TRACE(c.name);
        ShopRig rig(sixGunShop(), {{keys::Money, 4000}, {keys::CurrentLevel, 3}, {keys::UpgradeMessageShown, 0}}, c.screen);
        auto inside = [&](const char* stage) {
            SCOPED_TRACE(stage);
            const engine::DrawList list = engine::buildDrawList(rig.scene(), c.screen);
            ASSERT_FALSE(list.uiElements.empty());
            for (const engine::UiElement& e : list.uiElements) {
                if (!e.object->isDescendantOf(*rig.at("LevelProgressWindow")) &&
                    !e.object->isDescendantOf(*rig.at("WeaponWindow")))
                    continue;
                EXPECT_GE(e.rect.x, -0.5f) << e.object->path();
                EXPECT_GE(e.rect.y, -0.5f) << e.object->path();
                EXPECT_LE(e.rect.xMax(), c.screen.x + 0.5f) << e.object->path();
                EXPECT_LE(e.rect.yMax(), c.screen.y + 0.5f) << e.object->path();
            }
            // No two reachable buttons overlap.
            const auto buttons = rig.ui().shownButtons();
            for (size_t i = 0; i < buttons.size(); ++i)
                for (size_t k = i + 1; k < buttons.size(); ++k) {
                    const engine::Rect a = buttons[i]->getComponent<engine::RectTransform>()->screenRect(c.screen);
                    const engine::Rect b = buttons[k]->getComponent<engine::RectTransform>()->screenRect(c.screen);
                    const bool apart = a.xMax() <= b.x || b.xMax() <= a.x || a.yMax() <= b.y || b.yMax() <= a.y;
                    EXPECT_TRUE(apart) << buttons[i]->gameObject().path() << " and " << buttons[k]->gameObject().path();
                }
        };
        inside("progress window");
        rig.openShop();
        inside("categories");
        rig.openCategory("HANDGUNS");
        inside("items");
        ASSERT_TRUE(rig.press(ShopRig::itemPath("Revolver") + "/PurchaseButton"));
        inside("dialog");
    }
}

TEST(ShopPictures, EachGunIsDrawnFromItsOwnModel) {
    ShopRig rig(sixGunShop());
    std::set<std::vector<uint8_t>> distinct;
    for (Item* item : rig.shop->items()) {
        SCOPED_TRACE(item->itemName);
        const std::string name = content::gunPictureName(item->itemID);
        EXPECT_EQ(item->gameObject().child("Picture")->getComponent<engine::Image>()->pictureName(), name);
        const engine::PictureLibrary::Picture* pic = rig.t.app->pictures().find(name);
        ASSERT_NE(pic, nullptr);
        size_t opaque = 0;
        for (size_t i = 3; i < pic->rgba.size(); i += 4) opaque += pic->rgba[i] == 255 ? 1 : 0;
        // The gun covers a good part of its picture, and leaves the rest clear.
        const size_t pixels = pic->rgba.size() / 4;
        EXPECT_GT(opaque, pixels / 10);
        EXPECT_LT(opaque, pixels * 9 / 10);
        distinct.insert(pic->rgba);
    }
    EXPECT_EQ(distinct.size(), rig.shop->items().size());
}

TEST(ShopList, TheMouseDragsTheListAndClicksOnRelease) {
    ShopRig rig(longList(), {{keys::Money, 100000}, {keys::CurrentLevel, 9}});
    rig.openCategory("ALL");
    auto* scroll = rig.at("WeaponWindow/ItemPanel/Viewport")->getComponent<engine::ScrollRect>();
    engine::Input& input = rig.t.app->input();
    const engine::Vec2 buy = centreOf(rig, ShopRig::itemPath("Gun0") + "/PurchaseButton");
    input.queueMouseButton(0, true, buy);
    rig.t.frames(1);
    for (int i = 1; i <= 4; ++i) {
        input.queueMouseMove(buy + engine::Vec2(0.0f, 40.0f * i));
        rig.t.frames(1);
    }
    input.queueMouseButton(0, false, buy + engine::Vec2(0.0f, 160.0f));
    rig.t.frames(1);
    EXPECT_GT(scroll->position(), 100.0f);
    EXPECT_FALSE(rig.shown("WeaponWindow/ConfirmationPanel"));  // a drag, not a click
    rig.t.runFor(3.0);
    // Whichever gun the list now shows first in full.
    std::string shown;
    for (int i = 0; i < 12 && shown.empty(); ++i) {
        const std::string path = ShopRig::itemPath("Gun" + std::to_string(i)) + "/PurchaseButton";
        if (rig.ui().reachable(*rig.button(path))) shown = path;
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown, ShopRig::itemPath("Gun0") + "/PurchaseButton");
    const engine::Vec2 at = centreOf(rig, shown);
    input.queueMouseButton(0, true, at);
    rig.t.frames(1);
    input.queueMouseButton(0, false, at);
    rig.t.frames(1);
    EXPECT_TRUE(rig.shown("WeaponWindow/ConfirmationPanel"));
}
