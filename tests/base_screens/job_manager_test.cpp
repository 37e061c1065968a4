/*
 * Drives JobManager on a wall clock that the tests set by hand, so that twelve-hour jobs can be
 * checked at once. The fixture sets the clock to 08:00 and adds a JobManager to the scene. The
 * tests then move the clock, call checkJobTime or resetJob, and look at the returned bool, the
 * captured log or the start time kept as text in the prefs under the job's title. The clock has to
 * be set before a job is first checked, as that check stores the current time as the start.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "base_screens/job_manager.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/wall_clock.h"
#include "engine/prefs/prefs.h"
#include "support/test_app.h"

using namespace std::chrono;
using testing_support::TestApp;

namespace {

const engine::WallTime kStart = sys_days{year{2027} / 1 / 1} + hours{8};

class JobManagerTest : public ::testing::Test {
protected:
    TestApp t;
    JobManager* jobs = nullptr;
    void SetUp() override {
        t.app->wallClock().set(kStart);
        jobs = &t.scene().createObject("JobManager").addComponent<JobManager>();
    }
    void advance(duration<double> by) { t.app->wallClock().advance(by); }
    std::string stored(const std::string& job) { return t.app->prefs().getString(job, ""); }
};

TEST_F(JobManagerTest, FirstCheckStartsTheJobNowAndIsNotDue) {
    EXPECT_EQ(JobManager::ins, jobs);
    engine::LogCapture log;
    EXPECT_FALSE(t.app->prefs().hasKey("Green Steamer"));
    EXPECT_FALSE(jobs->checkJobTime("Green Steamer"));
    EXPECT_EQ(stored("Green Steamer"), "2027-01-01T08:00:00Z");
    EXPECT_TRUE(log.contains("Green Steamer: Next update in 12.00 hours."));
}

TEST_F(JobManagerTest, DueAtExactlyTheIntervalAndTheDueCheckRestartsIt) {
    jobs->checkJobTime("Red Mail");
    // One second short of twelve hours is not due and the full twelve are, so the limit itself
    // counts as due.
    advance(hours(12) - seconds(1));
    EXPECT_FALSE(jobs->checkJobTime("Red Mail"));
    advance(seconds(1));  // exactly 12 hours
    engine::LogCapture log;
    EXPECT_TRUE(jobs->checkJobTime("Red Mail"));
    EXPECT_TRUE(log.contains("Red Mail: Offline update triggered after 12.00 hours."));
    EXPECT_EQ(stored("Red Mail"), "2027-01-01T20:00:00Z");
    // Checked again at once: the first check restarted it.
    EXPECT_FALSE(jobs->checkJobTime("Red Mail"));
    EXPECT_TRUE(log.contains("Red Mail: Next update in 12.00 hours."));
}

TEST_F(JobManagerTest, ResetRestartsFromNowAndJobsWithOneTitleShareOneTime) {
    jobs->checkJobTime("Log Cabin");
    advance(hours(30));
    jobs->resetJob("Log Cabin");
    EXPECT_EQ(stored("Log Cabin"), "2027-01-02T14:00:00Z");
    // Thirty hours had made the job due, but the reset moved its start to 14:00 the next day, so
    // no time has passed here.
    EXPECT_FALSE(jobs->checkJobTime("Log Cabin"));
    advance(hours(12));
    EXPECT_TRUE(jobs->checkJobTime("Log Cabin"));
}

TEST_F(JobManagerTest, ClockSetBackIsNotDueAndShowsMoreThanTheInterval) {
    jobs->checkJobTime("Stone Hut");
    advance(-hours(3));
    engine::LogCapture log;
    // The clock now reads 05:00, so -3 hours have passed and 12 - (-3) = 15 remain.
    EXPECT_FALSE(jobs->checkJobTime("Stone Hut"));
    EXPECT_TRUE(log.contains("Stone Hut: Next update in 15.00 hours."));
    EXPECT_EQ(stored("Stone Hut"), "2027-01-01T08:00:00Z");  // a check that is not due writes nothing
}

TEST_F(JobManagerTest, StoredTimeKeepsWholeSecondsOnly) {
    t.app->wallClock().set(kStart + milliseconds(900));
    jobs->resetJob("Red Lodge");
    EXPECT_EQ(stored("Red Lodge"), "2027-01-01T08:00:00Z");
    // Read back, the job started at 08:00:00 sharp: 0.9 s earlier than the reset.
    t.app->wallClock().set(kStart + hours(12));
    // Had the 0.9 s been kept, only 11:59:59.1 would have passed and the job would not be due.
    EXPECT_TRUE(jobs->checkJobTime("Red Lodge"));
}

TEST_F(JobManagerTest, StoredTextInTheCulturesFormIsReadAndAnythingElseStartsANewJob) {
    struct Case {
        std::string culture, text;
        bool read;  // the stored time counts (so 13 hours later the job is due)
    };
    const Case cases[] = {
        {"en_US", "1/1/2027 8:00:00 AM", true},
        {"de_DE", "01.01.27, 08:00:00", true},
        {"ja_JP", "2027/01/01 8:00:00", true},
        {"de_DE", "1/1/27, 8:00:00 AM", false},  // another culture's text
        {"en_US", "not a time", false},
        {"en_US", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.culture + " " + c.text);
        t.app->culture() = engine::Culture(c.culture);
        t.app->wallClock().set(kStart);
        t.app->prefs().setString("Shelter", c.text);
        // Thirteen hours is past the interval, so the result tells the two ways apart: a text that
        // was read makes the job due, one that was not starts a new job.
        advance(hours(13));
        EXPECT_EQ(jobs->checkJobTime("Shelter"), c.read);
        EXPECT_EQ(stored("Shelter"), "2027-01-01T21:00:00Z");  // due, or started anew: now either way
    }
}

}  // namespace
