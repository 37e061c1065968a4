// The main menu's train and shelter screen as shipped: content/thumbnails.json, its clips and the real
// "MainMenu" scene, on a headless app with a set wall clock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "base_screens/job_manager.h"
#include "base_screens/scroll_view_item.h"
#include "base_screens/video_manager.h"
#include "content/thumbnail_data.h"
#include "engine/audio/audio_source.h"
#include "engine/render/render_texture.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/video/video_player.h"
#include "support/game_run.h"

using namespace std::chrono;
using testing_support::GameRun;

namespace {

const engine::WallTime kStart = sys_days{year{2027} / 1 / 1} + hours{8};
const engine::Vec4 kBlack{0.0f, 0.0f, 0.0f, 1.0f};

// Tests call open() first: vm is null until then, and player() and ambience() go through it.
class MainMenuTest : public ::testing::Test {
protected:
    GameRun run;
    VideoManager* vm = nullptr;

    // Prefs, screen size and clock are set before the scene is loaded, so that it starts with
    // them, and one frame runs before the VideoManager is looked up. The result is handed back
    // through vm because gtest's ASSERT macros need a function that returns void.
    void open(int level = 1, int money = 0, int width = 1280, int height = 720) {
        run.app->prefs().setInt("CurrentLevel", level);
        run.app->prefs().setInt("Money", money);
        run.app->prefs().save();
        run.app->input().setScreenSize(width, height);
        run.app->wallClock().set(kStart);
        run.app->scenes().loadNow("MainMenu");
        run.frames(1);
        vm = run.scene().findComponent<VideoManager>();
        ASSERT_NE(vm, nullptr);
    }
    // A path that is not found counts as not shown, the same as an object that is there but
    // inactive.
    bool shown(const std::string& path) {
        engine::GameObject* o = run.scene().findPath(path);
        return o && o->activeInHierarchy();
    }
    std::string text(const std::string& path) {
        engine::GameObject* o = run.scene().findPath(path);
        auto* t = o ? o->getComponent<engine::Text>() : nullptr;
        return t ? t->text() : "<none>";
    }
    ScrollViewItem* thumb(const std::string& path) {
        return run.scene().findPath(path)->getComponent<ScrollViewItem>();
    }
    engine::VideoPlayer& player() { return *vm->player; }
    engine::AudioSource& ambience() { return *vm->audioSource; }
    // Reads the prefs, not the screen, so a payment is checked where the amount is kept. An absent
    // key counts as 0.
    int money() { return run.app->prefs().getInt("Money", 0); }
};

TEST_F(MainMenuTest, ThumbnailsOpenFromTheirLevelAndShowIt) {
    // Level 3 is exactly what Thumb2 asks for, so the limit itself must open it, while Thumb3 with
    // its 5 stays locked.
    open(3, 12500);
    EXPECT_TRUE(shown("MainMenu/PlayButton"));
    EXPECT_EQ(text("MainMenu/MoneyText"), "12,500$");
    EXPECT_FALSE(shown("TrainThumbsPanel"));
    EXPECT_FALSE(shown("VideoScreen/VideoPlayer"));
    EXPECT_FALSE(shown("VideoScreen/CostWindow"));
    run.press("MainMenu/TrainButton");
    // Gives the newly opened panel a frame to run before its labels and locks are read.
    run.frames(1);
    struct Case {
        std::string thumb, level;
        bool open;
    };
    for (const Case& c : {Case{"Thumb1", "Level: 1", true}, Case{"Thumb2", "Level: 3", true}, Case{"Thumb3", "Level: 5", false}}) {
        SCOPED_TRACE(c.thumb);
        const std::string path = "TrainThumbsPanel/" + c.thumb;
        EXPECT_EQ(text(path + "/LevelText"), c.level);
        EXPECT_EQ(shown(path + "/Lock"), !c.open);
        // The lock picture and the button have to agree: a thumbnail showing its lock must not be
        // interactable, and one without it must be.
        EXPECT_EQ(run.scene().findPath(path)->getComponent<engine::Button>()->interactable(), c.open);
    }
    // A locked thumbnail's tap does nothing.
    run.press("TrainThumbsPanel/Thumb3");
    EXPECT_FALSE(shown("VideoScreen/VideoPlayer"));
}

TEST_F(MainMenuTest, PanelsAndBackButtonsFollowTheScreens) {
    open();
    run.press("MainMenu/ShelterButton");
    EXPECT_FALSE(shown("MainMenu"));
    EXPECT_TRUE(shown("ShelterThumbsPanel"));
    // The exit button shown depends on how deep the player is: a thumbnail list offers the way to
    // the main menu, a running video only the way back to its own list.
    EXPECT_TRUE(shown("VideoScreen/ExitToMainMenuButton"));
    EXPECT_FALSE(shown("VideoScreen/ExitToShelterMenuButton"));
    run.press("ShelterThumbsPanel/Thumb1");
    EXPECT_FALSE(shown("ShelterThumbsPanel"));
    EXPECT_TRUE(shown("VideoScreen/VideoPlayer"));
    EXPECT_FALSE(shown("VideoScreen/ExitToMainMenuButton"));
    EXPECT_TRUE(shown("VideoScreen/ExitToShelterMenuButton"));
    EXPECT_FALSE(shown("VideoScreen/ExitToTrainMenuButton"));
    EXPECT_TRUE(player().isPlaying());
    EXPECT_TRUE(ambience().isPlaying());
    EXPECT_EQ(ambience().clip, "shelter_ambience");
    // The pitch is held to a range and not to one value. The shelter's range ends at 1.5, the
    // train's in the next test at 2.0.
    EXPECT_GE(ambience().pitch, 0.5f);
    EXPECT_LE(ambience().pitch, 1.5f);
    run.runFor(0.5);
    // isPlaying alone would not show that pictures advance, so the frame number must have moved on
    // within the half second.
    EXPECT_GT(player().frame(), 5);
    // Back to the list: the video stops, its picture is blanked and the ambience is silent.
    run.press("VideoScreen/ExitToShelterMenuButton");
    EXPECT_TRUE(shown("ShelterThumbsPanel"));
    EXPECT_FALSE(shown("VideoScreen/VideoPlayer"));
    EXPECT_FALSE(player().isPlaying());
    EXPECT_EQ(player().clip(), "");
    // A stopped player could still show its last picture, so one pixel of the target texture is
    // read to see that it is opaque black.
    EXPECT_EQ(player().targetTexture()->pixel(240, 135), kBlack);
    EXPECT_FALSE(ambience().isPlaying());
    EXPECT_EQ(ambience().clip, "");
    // The amount changes while the main menu is hidden, so the label can show 300 only if it is
    // read again on the way back.
    run.app->prefs().setInt("Money", 300);
    run.press("VideoScreen/ExitToMainMenuButton");
    EXPECT_TRUE(shown("MainMenu"));
    EXPECT_EQ(text("MainMenu/MoneyText"), "300$");
    EXPECT_FALSE(shown("ShelterThumbsPanel"));
    EXPECT_FALSE(shown("VideoScreen/ExitToMainMenuButton"));
}

TEST_F(MainMenuTest, DueUpkeepStopsTheTrainUntilPaidFromTheMoney) {
    // One short of the 5,000 that upkeep costs, so the refusal below is tried right at its limit.
    open(1, 4999);
    run.press("MainMenu/TrainButton");
    run.press("TrainThumbsPanel/Thumb1");
    // First choice: the job starts now and the video runs.
    EXPECT_EQ(run.app->prefs().getString("Green Steamer", ""), "2027-01-01T08:00:00Z");
    EXPECT_TRUE(player().isPlaying());
    EXPECT_FALSE(shown("VideoScreen/CostWindow"));
    EXPECT_GE(ambience().pitch, 0.5f);
    EXPECT_LE(ambience().pitch, 2.0f);
    run.press("VideoScreen/ExitToTrainMenuButton");

    // The job started at 08:00, so thirteen hours later it is past its twelve. It is checked when
    // the thumbnail is chosen, which is why the test left the video and now chooses it again.
    run.app->wallClock().advance(hours(13));
    run.press("TrainThumbsPanel/Thumb1");
    EXPECT_TRUE(shown("VideoScreen/CostWindow"));
    EXPECT_TRUE(shown("VideoScreen/MoneyImage"));
    EXPECT_EQ(text("VideoScreen/CostWindow/Text"), "Train has stopped. Tap to pay for maintenance and fuel.");
    EXPECT_EQ(text("VideoScreen/CostWindow/CostText"), "5,000$");
    EXPECT_EQ(text("VideoScreen/MoneyImage/MoneyText"), "4,999");
    EXPECT_TRUE(player().isPaused());
    EXPECT_FALSE(ambience().isPlaying());
    EXPECT_EQ(player().frame(), 0);
    // Letting time run shows that the pause holds: a video playing on behind the window would
    // leave frame 0.
    run.runFor(0.5);
    EXPECT_EQ(player().frame(), 0);

    // 4999 is refused: nothing changes.
    run.press("VideoScreen/CostWindow/PayButton");
    EXPECT_EQ(money(), 4999);
    EXPECT_TRUE(shown("VideoScreen/CostWindow"));
    EXPECT_FALSE(player().isPlaying());

    // With 5000 it is paid down to 0, the train runs and the job restarts from the payment.
    run.app->prefs().setInt("Money", 5000);
    // The due check had already restarted the job at 21:00. Half an hour more tells the payment
    // apart from it: only a restart on payment can give the 21:30 expected below.
    run.app->wallClock().advance(minutes(30));
    run.press("VideoScreen/CostWindow/PayButton");
    EXPECT_EQ(money(), 0);
    EXPECT_EQ(text("VideoScreen/MoneyImage/MoneyText"), "0");
    EXPECT_FALSE(shown("VideoScreen/CostWindow"));
    EXPECT_FALSE(shown("VideoScreen/MoneyImage"));
    EXPECT_TRUE(player().isPlaying());
    EXPECT_TRUE(ambience().isPlaying());
    EXPECT_EQ(run.app->prefs().getString("Green Steamer", ""), "2027-01-01T21:30:00Z");
}

// The check that finds the job due also restarts it, before anything is paid. Leaving and choosing
// the shelter again at the same clock time therefore finds it not due, and the video runs. Having
// 0 money rules out that a payment was the reason.
TEST_F(MainMenuTest, ADueShelterBackedOutOfRunsTheNextTime) {
    open(1, 0);
    run.press("MainMenu/ShelterButton");
    run.press("ShelterThumbsPanel/Thumb1");
    run.press("VideoScreen/ExitToShelterMenuButton");
    run.app->wallClock().advance(hours(12));
    run.press("ShelterThumbsPanel/Thumb1");
    EXPECT_EQ(text("VideoScreen/CostWindow/Text"), "Shelter is not safe. Tap to pay for repair and food.");
    EXPECT_FALSE(player().isPlaying());
    run.press("VideoScreen/ExitToShelterMenuButton");
    run.press("ShelterThumbsPanel/Thumb1");
    EXPECT_FALSE(shown("VideoScreen/CostWindow"));
    EXPECT_TRUE(player().isPlaying());
}

TEST_F(MainMenuTest, PayingWithNothingChosenDoesNothing) {
    open(1, 9000);
    // Called directly, as the window with the pay button is not shown before an upkeep is due.
    // With no thumbnail chosen lastCost is still 0, so nothing may be taken.
    vm->payCost();
    EXPECT_EQ(money(), 9000);
    EXPECT_EQ(vm->lastCost, 0);
}

TEST_F(MainMenuTest, SeekBarSetsTheFrameFromItsStartToItsLastFrame) {
    open();
    run.press("MainMenu/TrainButton");
    run.press("TrainThumbsPanel/Thumb1");
    auto* bar = run.scene().findPath("VideoScreen/VideoPlayer/ProgressBar")->getComponent<engine::RectTransform>();
    // The rectangle is worked out for the size that open() set, so the points below land where the
    // scene itself has the bar. Another size in one place needs the same in the other.
    const engine::Rect r = bar->screenRect({1280.0f, 720.0f});
    const int64_t count = player().frameCount();
    // Keeps the start, middle and last frame well apart, as a very short clip could not tell them
    // from one another.
    ASSERT_GT(count, 10);
    vm->TrySkip({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
    // Whole-number division: with 101 frames the middle is frame 50.
    EXPECT_EQ(player().frame(), count / 2);
    vm->TrySkip({r.xMax() + 40.0f, r.y + r.height * 0.5f});  // at and past the right end: the last frame
    // Frames count from 0, so the last one is count - 1. A position past the end is held there and
    // not passed on as count.
    EXPECT_EQ(player().frame(), count - 1);
    vm->TrySkip({r.x - 40.0f, r.y});  // left of the bar
    EXPECT_EQ(player().frame(), 0);
    // A tap on the bar seeks through the scene's own input.
    run.app->input().queueTouch(3, engine::TouchPhase::Began, {r.x + r.width * 0.75f, r.y + r.height * 0.5f});
    // The touch only waits in the queue until a frame reads it.
    run.frames(1);
    // Two frames of slack leave room for rounding and for what the video may play during the frame
    // just run.
    EXPECT_NEAR(static_cast<double>(player().frame()), static_cast<double>(count) * 0.75, 2.0);
}

TEST(VideoScaleTest, ScreenShapePicksTheVideoScale) {
    struct Case {
        float width, height;
        engine::Vec3 scale;
    };
    // The choice hangs on height / width. 1399 / 1000 = 1.399 still gives 1.35, while 1.4 already
    // gives 1.2, so a limit belongs to the taller shape. 1080x1920 is about 1.78 and keeps 1.05.
    // From 1.8 on the picture is widened in x and no longer stretched in y.
    for (const Case& c : {Case{1920, 1080, {1, 1.35f, 1}}, Case{1280, 720, {1, 1.35f, 1}}, Case{1000, 1399, {1, 1.35f, 1}},
                          Case{1000, 1400, {1, 1.2f, 1}}, Case{1000, 1600, {1, 1.05f, 1}}, Case{1080, 1920, {1, 1.05f, 1}},
                          Case{1000, 1800, {1.15f, 1, 1}}, Case{1080, 2400, {1.15f, 1, 1}}})
        EXPECT_EQ(VideoManager::videoScaleFor(c.height / c.width), c.scale) << c.width << "x" << c.height;
}

TEST_F(MainMenuTest, PortraitScreenScalesTheVideoAndFitsTheMenu) {
    open(1, 0, 1080, 1920);
    EXPECT_EQ(player().transform().localScale(), engine::Vec3(1.0f, 1.05f, 1.0f));
    // Every main-menu button lies inside the screen.
    for (const char* path : {"MainMenu/PlayButton", "MainMenu/TrainButton", "MainMenu/ShelterButton", "MainMenu/SoundButton"}) {
        const engine::Rect r = run.scene().findPath(path)->getComponent<engine::RectTransform>()->screenRect({1080, 1920});
        // The left and right edges are what is checked, the width being the short side of this
        // screen.
        EXPECT_GE(r.x, 0.0f) << path;
        EXPECT_LE(r.xMax(), 1080.0f) << path;
    }
}

// The shipped file is checked first. After that the parser gets small texts with a fault put in,
// and has to name the place in its message.
TEST(ThumbnailDataTest, FaultsNameTheFieldAndShippedFileLoads) {
    content::ThumbnailsData shipped;
    std::string error;
    ASSERT_TRUE(content::loadThumbnails(UT_CONTENT_DIR, shipped, error)) << error;
    EXPECT_GE(shipped.train.size(), 3u);
    EXPECT_GE(shipped.shelter.size(), 3u);
    // Levels must rise strictly within a list, so thumbnails open one after another in list order
    // and no two of them at the same level.
    for (const auto* list : {&shipped.train, &shipped.shelter})
        for (size_t i = 1; i < list->size(); ++i) EXPECT_GT((*list)[i].requiredLevel, (*list)[i - 1].requiredLevel);

    // Wraps a train list in a complete file with two clips and, by default, two sounds, so that a
    // fault comes from the part a row passes in. The shelter's sounds list is empty on purpose:
    // ids are held against the sounds only when there are some.
    auto text = [](const std::string& train, const std::string& sounds = R"(["a", "b"])") {
        return R"({"trainVideoClips": ["t1.webm", "t2.webm"], "shelterVideoClips": ["s1.webm"],
                   "trainAmbienceSounds": )" + sounds + R"(, "shelterAmbienceSounds": [],
                   "train": )" + train + R"(, "shelter": [{"id": 0, "title": "Hut", "requiredLevel": 1, "picture": "p"}]})";
    };
    // Adds the picture and the brackets, so a row spells out just the fields it is about.
    const auto one = [](const std::string& fields) { return "[" + std::string(R"({"picture": "p", )") + fields + "}]"; };
    struct Case {
        std::string text, part;
    };
    // An id is an index from 0, so 2 is already outside two clips. A title is also the prefs key
    // of its job's start time. That is why it may not be "Money" or begin with "ItemOwned_", and
    // why one title may not appear twice, not even once in each list: both jobs would share one
    // time.
    const Case cases[] = {
        {text(one(R"("id": 2, "title": "A", "requiredLevel": 1)")), "train[0].id = 2 is outside its 2 video clips"},
        {text(one(R"("id": 1, "title": "A", "requiredLevel": 1)"), R"(["a"])"), "train[0].id = 1 is outside its 1 ambience sounds"},
        {text(one(R"("id": 0, "title": "Money", "requiredLevel": 1)")), "train[0].title = \"Money\" is a saved key"},
        {text(one(R"("id": 0, "title": "ItemOwned_Knife_1", "requiredLevel": 1)")), "ItemOwned_"},
        {text(one(R"("id": 0, "title": "Hut", "requiredLevel": 1)")), "shelter[0].title = \"Hut\" is another thumbnail's title"},
        {text(R"([{"id": 0, "title": "A", "requiredLevel": 1, "picture": "p"}, {"id": 1, "title": "A", "requiredLevel": 2, "picture": "p"}])"),
         "train[1].title = \"A\" is another thumbnail's title"},
        {text(one(R"("id": 0, "title": "A", "requiredLevel": 0)")), "train[0].requiredLevel = 0 is outside 1 to 1000"},
        {text(one(R"("id": -1, "title": "A", "requiredLevel": 1)")), "train[0].id = -1 is outside"},
        {text(one(R"("id": 0, "title": "A", "requiredLevel": 1, "lvl": 2)")), "train[0] has unknown key \"lvl\""},
        {text("[]"), "train is empty"},
    };
    for (const Case& c : cases) {
        content::ThumbnailsData out;
        EXPECT_FALSE(content::parseThumbnailsText(c.text, "thumbnails.json", out, error)) << c.part;
        EXPECT_NE(error.find(c.part), std::string::npos) << error;
    }
    content::ThumbnailsData ok;
    // The counterpart to the rows above: id 1 is the last valid index of two clips. It shows that
    // the text built around the rows loads, so their refusals come from the changed fields.
    EXPECT_TRUE(content::parseThumbnailsText(text(one(R"("id": 1, "title": "A", "requiredLevel": 1)")), "t", ok, error)) << error;
}

TEST(ThumbnailDataTest, ClipOutsideItsListIsRejectedBeforeItIsPlayed) {
    // checkThumbnail gets the lists as arguments, so a bare item without a scene is enough.
    ScrollViewItem item;
    item.id = 3;
    // Three clips have the indices 0 to 2, so 3 is the first one outside. The bool picks whether
    // train or shelter lists are named.
    EXPECT_EQ(VideoManager::checkThumbnail(item, true, {"a", "b", "c"}, {}), "trainVideoClips has no entry 3");
    item.id = 2;
    EXPECT_EQ(VideoManager::checkThumbnail(item, false, {"a", "b", "c"}, {"x"}), "shelterAmbienceSounds has no entry 2");
    // An empty result means no fault. The clip is there, and an empty sounds list is not held
    // against the id.
    EXPECT_EQ(VideoManager::checkThumbnail(item, true, {"a", "b", "c"}, {}), "");
}

}  // namespace
