// The consent pass against the desktop consent stand-in.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "ads/ads_fixture.h"
#include "ads/ump_manager.h"
#include "engine/ads/service_worker.h"
#include "engine/prefs/prefs.h"

using ads_testing::AdsApp;
using engine::PlatformId;

namespace {

class UmpManagerTest : public ::testing::Test, public AdsApp {
protected:
    // Replaces the app but keeps the folder, so a second call within a test acts as the next
    // launch of the same installation and finds its consent record. The one frame lets the
    // component start.
    void startPass(PlatformId platform, std::vector<std::pair<std::string, std::string>> settings = {}) {
        open(platform, std::move(settings));
        scene("MainMenu", [](engine::Scene& s) { s.createObject("UmpManager").addComponent<UmpManager>(); });
        app->frame(1.0f / 60.0f);
    }
    // Null once the object has removed itself, as it does on desktop.
    UmpManager* manager() { return app->activeScene()->findComponent<UmpManager>(); }
};

TEST_F(UmpManagerTest, DesktopRemovesTheObjectAndNeverAsks) {
    for (PlatformId p : {PlatformId::Linux, PlatformId::Windows, PlatformId::WindowsEditor}) {
        SCOPED_TRACE(std::string(engine::platformName(p)));
        startPass(p);
        runFor(0.1);
        EXPECT_FALSE(find("UmpManager"));
        // Well past the 0.25 second consent delay, so a request made late would have been counted.
        runFor(2.0);
        EXPECT_EQ(consent().calls(), 0);
        EXPECT_FALSE(find("ConsentForm"));
    }
}

// failAt picks the step that reports the error. The form is loaded before it is shown, so it is
// there only when showing is what fails.
TEST_F(UmpManagerTest, AnErrorAtAnyStepEndsThePass) {
    struct Case {
        const char* failAt;
        bool formLoaded;
    };
    for (const Case& c : {Case{"update", false}, Case{"load", false}, Case{"show", true}}) {
        SCOPED_TRACE(c.failAt);
        log.clear();
        startPass(PlatformId::Android, {{"ConsentFailAt", c.failAt}, {"ConsentErrorText", "Offline."}});
        runFor(2.0);
        EXPECT_EQ(log.count("Offline."), 1);
        // The error is also the last line, so no later step ran after it.
        EXPECT_EQ(log.lines().back().level, engine::LogLevel::Error);
        EXPECT_EQ(manager()->_consentForm != nullptr, c.formLoaded);
        EXPECT_FALSE(find("ConsentForm"));
        // A presenter left busy would hold up the adverts that share it.
        EXPECT_FALSE(app->adPresenter().busy());
        EXPECT_TRUE(consent().recordedAnswer().empty());
    }
}

TEST_F(UmpManagerTest, FormAvailableButNotRequiredIsLoadedAndKept) {
    startPass(PlatformId::IPhone, {{"ConsentRequired", "false"}});
    runFor(2.0);
    EXPECT_TRUE(manager()->_consentForm);
    EXPECT_FALSE(find("ConsentForm"));
    // The pass ends without an answer, and the status says none is needed.
    EXPECT_EQ(app->consent().consentStatus(), engine::ads::ConsentStatus::NotRequired);

    // And with no form to load, nothing is loaded.
    startPass(PlatformId::IPhone, {{"ConsentFormAvailable", "false"}});
    runFor(2.0);
    EXPECT_FALSE(manager()->_consentForm);
    EXPECT_FALSE(find("ConsentForm"));
}

TEST_F(UmpManagerTest, TheAnswerIsKeptBesideTheStoreSoTheNextLaunchShowsNothing) {
    struct Case {
        const char* button;
        const char* answer;
    };
    for (const Case& c : {Case{"ConsentButton", "granted"}, Case{"DoNotConsentButton", "denied"}}) {
        SCOPED_TRACE(c.button);
        // Without this the second case would find the first one's answer and show no form.
        std::filesystem::remove(dir / "prefs.consent.json");
        startPass(PlatformId::Android);
        runFor(0.3);
        EXPECT_FALSE(find("ConsentForm"));  // the service has not answered yet
        // At 0.3 seconds the form is absent and at 0.8 it is up, so one wait of 0.25 seconds does
        // not bring it.
        runFor(0.5);
        ASSERT_TRUE(shown("ConsentForm/Dialog/ConsentButton"));
        ASSERT_TRUE(shown("ConsentForm/Dialog/DoNotConsentButton"));
        EXPECT_TRUE(app->adPresenter().busy());
        press(std::string("ConsentForm/Dialog/") + c.button);
        runFor(0.1);
        EXPECT_FALSE(find("ConsentForm"));
        EXPECT_EQ(consent().recordedAnswer(), c.answer);
        // The name follows the store's: prefs.db gives prefs.consent.json in the same folder.
        EXPECT_EQ(consent().recordPath(), (dir / "prefs.consent.json").string());
        // Not in the game's preferences.
        EXPECT_TRUE(app->prefs().entries().empty());

        startPass(PlatformId::Android);
        runFor(2.0);
        // Holds after a refusal too: the status says that the player has answered, not what the
        // answer was.
        EXPECT_EQ(app->consent().consentStatus(), engine::ads::ConsentStatus::Obtained);
        EXPECT_FALSE(find("ConsentForm"));
    }
    // A record that cannot be read asks again, with one logged line.
    std::ofstream(dir / "prefs.consent.json") << "{broken";
    log.clear();
    startPass(PlatformId::Android);
    runFor(1.0);
    EXPECT_TRUE(log.containsPart("cannot be read; the player is asked again"));
    EXPECT_TRUE(find("ConsentForm"));
}

TEST(MainThreadQueueTest, OtherThreadsActionsRunAtTheDrainInOrder) {
    engine::MainThreadQueue queue;
    std::vector<int> ran;
    std::thread other([&] {
        for (int i = 0; i < 3; ++i) queue.post([&ran, i] { ran.push_back(i); });
    });
    // Joined before the drain, so the three posts are known to be in. The list is still empty,
    // which shows that post() runs nothing itself.
    other.join();
    EXPECT_TRUE(ran.empty());
    queue.post([&] { queue.post([&ran] { ran.push_back(99); }); });
    // Three from the other thread and the outer action posted here; the inner one was added during
    // the drain and is not counted.
    EXPECT_EQ(queue.drain(), 4);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));  // what an action posts waits for the next drain
    EXPECT_EQ(queue.drain(), 1);
    EXPECT_EQ(ran.back(), 99);
}

TEST(ServiceWorkerTest, SteppedJobsRunOnTheWorkerOnlyWhenTheClockReachesThem) {
    engine::ads::ServiceWorker worker(engine::ads::ServiceWorker::Clock::Stepped);
    // The jobs write from the worker's thread. The checks below also rely on advanceTo() returning
    // only after the due jobs have finished.
    std::mutex m;
    std::vector<int> ran;
    std::thread::id where;
    auto job = [&](int n) {
        // n is captured by value, because the call that received it has returned by the time the
        // job runs.
        return [&, n] {
            std::lock_guard<std::mutex> lock(m);
            ran.push_back(n);
            where = std::this_thread::get_id();
        };
    };
    // Scheduled before the earlier job on purpose: the order must come from the due time and not
    // from the order of the calls.
    worker.schedule(1.0, job(2));
    worker.schedule(0.5, job(1));
    worker.schedule(1.0, [&] { worker.schedule(0.0, job(3)); });  // due at once, in the same step
    worker.advanceTo(0.4);
    EXPECT_TRUE(ran.empty());
    worker.advanceTo(0.5);
    EXPECT_EQ(ran, (std::vector<int>{1}));
    worker.advanceTo(1.0);
    // At 1.0 job 2 runs, then the nested call adds job 3 with no delay; it is due at 1.0 as well
    // and runs before this step ends.
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_NE(where, std::this_thread::get_id());
    EXPECT_EQ(worker.pendingJobs(), 0u);
}

}  // namespace
