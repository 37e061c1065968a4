// The window between levels: the row of five, the pulse, the hints, the badge, the guide message and
// the refresh when the shop closes.
#include <gtest/gtest.h>

#include "engine/ui/rounded_image.h"
#include "shop/blink_effect.h"
#include "shop/shop_rig.h"

using namespace shop_testing;

namespace {
// The item manager tests use some of these names for other values; the unnamed namespace keeps the
// two sets apart.
const engine::Vec4 kGreen{0.3f, 0.7f, 0.4f, 1.0f};
const engine::Vec4 kGrey{0.5f, 0.5f, 0.5f, 1.0f};
const engine::Vec4 kRed{0.9f, 0.3f, 0.3f, 1.0f};
const engine::Vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// Takes a name relative to the window. The component is used without a check, so the object has to
// carry a RoundedImage.
engine::Vec4 colorOf(ShopRig& rig, const std::string& name) {
    return rig.at("LevelProgressWindow/" + name)->getComponent<engine::RoundedImage>()->color();
}
}  // namespace

// The row shows a block of five that turns over after each fifth level. The first number is (level
// - 1) / 5 * 5 + 1 and the current box is (level - 1) % 5 + 1: level 12 gives 11 and box 2, while
// level 5 still belongs to the first block, in box 5.
TEST(LevelProgressRow, FiveBoxesAroundTheCurrentLevel) {
    struct Case {
        int level;
        int current;  // its box, 1 to 5
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {1, 1, {"<color=white>1</color>", "<color=grey>2</color>", "<color=grey>3</color>", "<color=grey>4</color>", "<color=grey>5</color>"}},
        {5, 5, {"<color=grey>1</color>", "<color=grey>2</color>", "<color=grey>3</color>", "<color=grey>4</color>", "<color=white>5</color>"}},
        {6, 1, {"<color=white>6</color>", "<color=grey>7</color>", "<color=grey>8</color>", "<color=grey>9</color>", "<color=grey>10</color>"}},
        {12, 2, {"<color=grey>11</color>", "<color=white>12</color>", "<color=grey>13</color>", "<color=grey>14</color>", "<color=grey>15</color>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        ShopRig rig(sixGunShop(), {{keys::CurrentLevel, c.level}});
        for (int k = 1; k <= 5; ++k) {
            SCOPED_TRACE(k);
            const std::string box = "Level_" + std::to_string(k);
            const bool current = k == c.current;
            EXPECT_EQ(rig.text("LevelProgressWindow/" + box + "/Text"), c.texts[k - 1]);
            EXPECT_FALSE(rig.shown("LevelProgressWindow/" + box + "/Image"));
            EXPECT_EQ(colorOf(rig, box), current ? kRed : kWhite);
            // The current box is left out of the exact comparison because its scale moves with the
            // pulse; its resting size is checked through defaultScale below.
            const engine::Vec3 scale = rig.at("LevelProgressWindow/" + box)->transform().localScale();
            if (!current) {
                EXPECT_EQ(scale, engine::Vec3(1.0f));
            }
            // Lines before the current box are green, from it on grey.
            EXPECT_EQ(colorOf(rig, "Line" + std::to_string(k)), k < c.current ? kGreen : kGrey);
        }
        // This line stands before the first box, so it is green whichever box is current.
        EXPECT_EQ(colorOf(rig, "Line0"), kGreen);
        EXPECT_EQ(rig.progress->defaultScale, engine::Vec3(1.3f, 1.3f, 1.0f));
        EXPECT_EQ(rig.progress->currentLevelBox.get(), rig.at("LevelProgressWindow/Level_" + std::to_string(c.current)));
    }
}

TEST(LevelProgressPulse, CurrentBoxBreathesAndHighlightsBlink) {
    struct Case {
        double t;
        float pulse, opacity;
    };
    // Both values climb and fall in a straight line. The pulse moves 0.2 per second between 0 and
    // 0.2; the opacity moves 0.85 per second between 0 and 0.8. At 1.0 s the opacity has travelled
    // 0.85, passed the top by 0.05 and come back to 0.75. The last row is the moment it touches
    // 0.8.
    const Case cases[] = {{0.0, 0.0f, 0.0f},  {0.5, 0.1f, 0.425f}, {1.0, 0.2f, 0.75f}, {1.5, 0.1f, 0.325f},
                          {2.0, 0.0f, 0.1f},  {3.0, 0.2f, 0.65f},  {0.8 / 0.85, 0.188235f, 0.8f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(LevelProgress::pulseAt(c.t), c.pulse, 1e-5f);
        EXPECT_NEAR(BlinkEffect::opacityAt(c.t), c.opacity, 1e-5f);
    }
    // Running, the box follows the pulse: x and y grow from 1.3, z is 1 more than the default.
    ShopRig rig(sixGunShop(), {{keys::CurrentLevel, 3}, {keys::Money, 300}});
    rig.t.runFor(1.0);
    // The expected scale is worked out from the scene's own clock, since the frames run need not
    // end at exactly 1.0 s.
    const double t = rig.scene().time().time;
    const engine::Vec3 s = rig.at("LevelProgressWindow/Level_3")->transform().localScale();
    EXPECT_NEAR(s.x, 1.3f + LevelProgress::pulseAt(t), 1e-4f);
    EXPECT_NEAR(s.y, 1.3f + LevelProgress::pulseAt(t), 1e-4f);
    EXPECT_NEAR(s.z, 2.0f, 1e-6f);
    // The weapons button's highlight (the pistol's upgrade is affordable) fades in and out.
    engine::GameObject* blink = rig.at("LevelProgressWindow/WeaponsButton/BlinkImage");
    ASSERT_TRUE(blink->activeInHierarchy());
    auto* dot = blink->getComponent<engine::RoundedImage>();
    // Starting from the opposite extremes lets the first sample replace both.
    float low = 1.0f, high = 0.0f;
    // The frames have to span a full cycle, 1.6 / 0.85 or about 1.88 s, for both ends to be seen.
    for (int i = 0; i < 120; ++i) {
        rig.t.frames(1);
        low = std::min(low, dot->alpha());
        high = std::max(high, dot->alpha());
    }
    // The limits leave some room because a frame seldom lands exactly on a turning point; only the
    // upper bound of 0.8 is strict.
    EXPECT_LT(low, 0.05f);
    EXPECT_GT(high, 0.75f);
    EXPECT_LE(high, 0.8f + 1e-5f);
}

// The badge is the sum of both counts, so one upgrade and two items give 3, and it is hidden at
// zero. The guide needs something affordable and a counter below 2: the first row fails on the
// former, the last on the latter.
TEST(LevelProgressHints, CountsBadgeAndGuideMessage) {
    struct Case {
        const char* name;
        int money, guideShown;
        bool upgrades, items, guide;
        std::string badge;
    };
    const Case cases[] = {
        {"nothing affordable", 0, 0, false, false, false, ""},
        {"an upgrade, guide at 1", 300, 1, true, false, true, "1"},
        {"an upgrade and two items, guide at 0", 4000, 0, true, true, true, "3"},
        {"the guide has been followed twice", 4000, 2, true, true, false, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShopRig rig(sixGunShop(), {{keys::CurrentLevel, 3}, {keys::Money, c.money}, {keys::UpgradeMessageShown, c.guideShown}});
        EXPECT_EQ(rig.shown("LevelProgressWindow/AvailableUpgrades"), c.upgrades);
        EXPECT_EQ(rig.shown("LevelProgressWindow/AvailableItems"), c.items);
        // The wording is checked only while the hint is visible; what a hidden one holds does not
        // matter.
        if (c.upgrades) {
            EXPECT_EQ(rig.text("LevelProgressWindow/AvailableUpgrades/Text"), "AVAILABLE  UPGRADES:  1");
        }
        if (c.items) {
            EXPECT_EQ(rig.text("LevelProgressWindow/AvailableItems/Text"), "AVAILABLE  ITEMS:  2");
        }
        EXPECT_EQ(rig.shown("LevelProgressWindow/UpgradeGuideMessage"), c.guide);
        EXPECT_EQ(rig.shown("LevelProgressWindow/WeaponsButton/BlinkImage"), c.upgrades || c.items);
        EXPECT_EQ(rig.shown("LevelProgressWindow/WeaponsButton/Notification"), !c.badge.empty());
        if (!c.badge.empty()) {
            EXPECT_EQ(rig.text("LevelProgressWindow/WeaponsButton/Notification/NotificationText"), c.badge);
        }
        // The only amount of 1000 or more in the table is 4000, so its text is written out. A new
        // row with another large amount needs its own text here.
        EXPECT_EQ(rig.text("LevelProgressWindow/MoneyText"), c.money >= 1000 ? "4,000" : std::to_string(c.money));
    }
}

// The revolver costs 2500, which leaves 1500. Each offer is weighed against the whole balance and
// not against what the others would use up: 1500, 250 and 625 come to more than 1500, yet all
// three are counted.
TEST(LevelProgressHints, ClosingTheShopCountsAgain) {
    ShopRig rig(sixGunShop(), {{keys::CurrentLevel, 3}, {keys::Money, 4000}});
    // Establishes that the hint was up before the purchase, so the later count is a real change.
    ASSERT_TRUE(rig.shown("LevelProgressWindow/AvailableItems"));
    rig.openCategory("HANDGUNS");
    ASSERT_TRUE(rig.press(ShopRig::itemPath("Revolver") + "/PurchaseButton"));
    ASSERT_TRUE(rig.press(ShopRig::kYes));  // 1500 left: the dual pistols only, and upgrades
    // The shop closes in two steps, the item panel and then the category panel, and it is after
    // the second that the window between levels counts again.
    ASSERT_TRUE(rig.press("WeaponWindow/ItemPanel/Header/CloseButton"));
    ASSERT_TRUE(rig.press("WeaponWindow/CategoryPanel/Header/CloseButton"));
    EXPECT_FALSE(rig.shown("WeaponWindow"));
    EXPECT_EQ(rig.text("LevelProgressWindow/MoneyText"), "1,500");
    EXPECT_EQ(rig.text("LevelProgressWindow/AvailableItems/Text"), "AVAILABLE  ITEMS:  1");
    // Pistol 250 and revolver 2500 / 4 = 625: both affordable with 1500.
    EXPECT_EQ(rig.text("LevelProgressWindow/AvailableUpgrades/Text"), "AVAILABLE  UPGRADES:  2");
    EXPECT_EQ(rig.text("LevelProgressWindow/WeaponsButton/Notification/NotificationText"), "3");
    // The shop's own highlights were cleared and raised again for what is affordable now.
    EXPECT_TRUE(rig.at(ShopRig::itemPath("Dual Pistols") + "/BlinkImage")->activeSelf());
    // With the shop gone, nothing may be left lying over START.
    EXPECT_TRUE(rig.ui().reachable(*rig.button("LevelProgressWindow/StartButton")));
}
