/*
 * Checks the scheduler that times the simulated services, and the text options that configure
 * them. The scheduler tests post tasks with a delay in seconds, move the clock with Advance where
 * the mode needs it, and read from a Recorder what ran, in which order and on which thread. Manual
 * and Inline share one parameterized suite because their tasks have run by the time Advance
 * returns. Threaded and Worker deliver on a worker of their own, so those tests wait on a promise
 * instead. The settings tests parse option text into a SimSettings, check that a refused text
 * leaves it alone, and check that formatted settings read back unchanged.
 */
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/sdk/SimScheduler.h"
#include "engine/sdk/SimSettings.h"

using engine::ParseSimSettings;
using engine::SimScheduler;
using engine::SimSettings;

namespace {

// Tasks may run on another thread, so both lists are filled under one lock and the same index in
// each describes the same task. The tests read the lists without the lock, which is sound only
// after Advance has returned or the scheduler has been destroyed.
struct Recorder {
    std::mutex mutex;
    std::vector<std::string> order;
    std::vector<std::thread::id> threads;
    void Add(std::string what) {
        std::lock_guard lock(mutex);
        order.push_back(std::move(what));
        threads.push_back(std::this_thread::get_id());
    }
};

class SchedulerModes : public ::testing::TestWithParam<SimScheduler::Mode> {};

// The due times are a at 0.2, the unnamed task at 0.3, its follow-up at 0.3 + 0.1 = 0.4, then b
// and c at 0.5. The follow-up therefore runs within the same Advance and ahead of b, while b and c
// tie and keep their posting order.
TEST_P(SchedulerModes, RunsDueTasksInTimeThenPostingOrderAndKeepsTheRest) {
    SimScheduler s(GetParam());
    Recorder r;
    s.Post(0.5, [&] { r.Add("b"); });
    s.Post(0.2, [&] { r.Add("a"); });
    s.Post(0.5, [&] { r.Add("c"); });
    s.Post(2.0, [&] { r.Add("late"); });
    // A task's follow-up is timed from when that task was due.
    s.Post(0.3, [&] {
        // Inside a task the clock reads that task's due time, not the 0.5 that Advance is heading
        // for.
        EXPECT_DOUBLE_EQ(s.Now(), 0.3);
        s.Post(0.1, [&] { r.Add("nested"); });
    });
    s.Advance(0.5);
    EXPECT_EQ(r.order, (std::vector<std::string>{"a", "nested", "b", "c"}));
    EXPECT_EQ(s.Pending(), 1u);
    EXPECT_DOUBLE_EQ(s.Now(), 0.5);
    // This brings the clock to 1.99, just short of the task due at 2.0; the last 0.01 reaches it.
    s.Advance(1.49);
    EXPECT_EQ(r.order.size(), 4u);
    s.Advance(0.01);
    EXPECT_EQ(r.order.back(), "late");
}

TEST_P(SchedulerModes, ManualDeliversOnAnotherThreadInlineOnTheCaller) {
    SimScheduler s(GetParam());
    Recorder r;
    s.Post(0, [&] { r.Add("x"); });
    s.Advance(0);
    ASSERT_EQ(r.threads.size(), 1u);
    const bool onCaller = r.threads[0] == std::this_thread::get_id();
    // One comparison serves both modes: Inline must have run on the calling thread, and Manual
    // must not have.
    EXPECT_EQ(onCaller, GetParam() == SimScheduler::Mode::Inline);
}

// Both tasks are due at zero, so the throwing one runs first. Its exception must neither escape
// Advance nor keep the second task from running.
TEST_P(SchedulerModes, AThrowingTaskDoesNotStopDelivery) {
    SimScheduler s(GetParam());
    Recorder r;
    s.Post(0, [] { throw std::runtime_error("boom"); });
    s.Post(0, [&] { r.Add("after"); });
    s.Advance(0);
    EXPECT_EQ(r.order, (std::vector<std::string>{"after"}));
}

INSTANTIATE_TEST_SUITE_P(Sim, SchedulerModes,
                         ::testing::Values(SimScheduler::Mode::Manual, SimScheduler::Mode::Inline),
                         [](const auto& p) {
                             // The returned word becomes the suffix of the test's name, so a
                             // failure shows which mode it came from.
                             return p.param == SimScheduler::Mode::Manual ? "Manual" : "Inline";
                         });

// Advance is not called here: this mode delivers without the caller moving a clock. The inner
// scope destroys the scheduler before the results are read, and the recorder outside it outlives
// the worker. Destruction has to discard the task that is an hour away rather than wait for it.
TEST(SimSchedulerThreaded, DeliversOnItsWorkerAndDropsTasksNotYetDueAtShutdown) {
    Recorder r;
    {
        SimScheduler s(SimScheduler::Mode::Threaded);
        std::promise<void> done;
        s.Post(0, [&] {
            r.Add("now");
            done.set_value();
        });
        s.Post(3600, [&] { r.Add("never"); });
        done.get_future().wait();
    }
    EXPECT_EQ(r.order, (std::vector<std::string>{"now"}));
    EXPECT_NE(r.threads[0], std::this_thread::get_id());
}

TEST(SimSchedulerWorker, DeliversOnItsWorkerOnceTheCallersClockPassesTheTask) {
    Recorder r;
    {
        SimScheduler s(SimScheduler::Mode::Worker);
        std::promise<void> done;
        s.Post(0.5, [&] {
            r.Add("due");
            done.set_value();
        });
        s.Post(3600, [&] { r.Add("never"); });
        // A promise hands out its future only once, and this one is waited on twice.
        auto due = done.get_future();
        s.Advance(0.4);
        // Real time alone never makes it due: only the caller's clock does.
        EXPECT_EQ(due.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
        // The clock goes from 0.4 to 0.6 and passes the task's 0.5. The ten-second limit below
        // only keeps a lost delivery from hanging the test.
        s.Advance(0.2);
        EXPECT_EQ(due.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_DOUBLE_EQ(s.Now(), 0.6);
    }
    EXPECT_EQ(r.order, (std::vector<std::string>{"due"}));
    EXPECT_NE(r.threads[0], std::this_thread::get_id());
}

// ---- --ads options ----------------------------------------------------------------------

TEST(SimSettingsParse, GoodOptionsApplyOnTopOfTheDefaults) {
    SimSettings s;
    std::string error;
    // The text also has a leading space, a space after a comma and a trailing comma, all of which
    // must be accepted.
    ASSERT_TRUE(ParseSimSettings(
        " fill=0.25, latency=1.5,loadfail=0.1,showfail=1,earlyclose=0.5,watch=3,autoclose=0,"
        "seed=42,analytics=3,consent=wait,consentrequired=0,consentfail=2,review=noinfo,",
        s, error))
        << error;
    EXPECT_DOUBLE_EQ(s.ads.fillRate, 0.25);
    EXPECT_DOUBLE_EQ(s.ads.latency, 1.5);
    EXPECT_DOUBLE_EQ(s.ads.loadFailRate, 0.1);
    EXPECT_DOUBLE_EQ(s.ads.showFailRate, 1.0);
    EXPECT_DOUBLE_EQ(s.ads.earlyCloseRate, 0.5);
    EXPECT_DOUBLE_EQ(s.ads.watchSeconds, 3.0);
    EXPECT_FALSE(s.ads.autoClose);
    EXPECT_EQ(s.ads.seed, 42u);
    EXPECT_EQ(s.analytics.status, 3);
    EXPECT_EQ(s.consent.answer, engine::SimConsentSettings::Answer::Wait);
    EXPECT_FALSE(s.consent.formRequired);
    EXPECT_EQ(s.consent.failure, engine::SimConsentSettings::Failure::Form);
    EXPECT_EQ(s.review.outcome, engine::SimReviewSettings::Outcome::NoInfo);
}

TEST(SimSettingsParse, BadOptionsAreRefusedWithAMessageAndChangeNothing) {
    struct Case {
        const char* text;
        const char* mentions;
    };
    // Each text is paired with a fragment its message must contain: the key at fault, the expected
    // form or an allowed value. Two cases sit just past a limit: a fill of 1.5 is more than a
    // whole share, and status 8 is one above the 7 that the format test below accepts.
    const Case cases[] = {
        {"fill=1.5", "fill"},          {"fill=abc", "share"},       {"latency=-1", "latency"},
        {"watch=nan", "watch"},        {"bogus=1", "unknown key"},  {"fill", "key=value"},
        {"seed=-3", "seed"},           {"analytics=8", "status"},   {"consent=maybe", "accept"},
        {"review=later", "noinfo"},    {"autoclose=yes", "0 or 1"}, {"latency=1e9", "3600"},
        {"fill=0.5,watch=x", "watch"},
    };
    for (const Case& c : cases) {
        SimSettings s;
        std::string error;
        EXPECT_FALSE(ParseSimSettings(c.text, s, error)) << c.text;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.text << " -> " << error;
        // The last case matters most here: fill=0.5 is valid and comes first, yet the bad watch
        // after it must leave the fill rate at its default of 1.0.
        EXPECT_DOUBLE_EQ(s.ads.fillRate, 1.0) << c.text;  // nothing half-applied
    }
}

// Each text is parsed, formatted, and parsed again into settings that already differ from the
// defaults. Formatting that second result must give the same text.
TEST(SimSettingsFormat, ReadsBackToTheSameSettings) {
    // The defaults, every key changed, and shares with no short decimal form.
    const char* cases[] = {
        "",
        "fill=0.25,latency=1.5,loadfail=0.1,showfail=1,earlyclose=0.5,watch=3,autoclose=0,"
        "seed=4294967295,analytics=7,consent=decline,consentrequired=0,consentfail=1,"
        "review=throwrequest",
        "fill=0.333333333333333314829616256247,latency=3599.9999999999995,consent=wait,"
        "consentfail=2,review=throw",
        "review=error",
        "review=noinfo",
    };
    for (const char* text : cases) {
        SimSettings s;
        std::string error;
        ASSERT_TRUE(ParseSimSettings(text, s, error)) << text << ": " << error;
        const std::string formatted = engine::FormatSimSettings(s);
        SimSettings back;
        back.ads.fillRate = 0.75;  // every key is written, so nothing of this is left
        back.review.outcome = engine::SimReviewSettings::Outcome::ThrowOnCreate;
        ASSERT_TRUE(ParseSimSettings(formatted, back, error)) << formatted << ": " << error;
        EXPECT_EQ(engine::FormatSimSettings(back), formatted);
        // The numbers are compared exactly, not within a tolerance, so the format must write
        // enough digits to restore the same double, even for a third or for 3599.9999999999995.
        EXPECT_EQ(back.ads.fillRate, s.ads.fillRate) << formatted;
        EXPECT_EQ(back.ads.latency, s.ads.latency) << formatted;
        EXPECT_EQ(back.ads.seed, s.ads.seed) << formatted;
        EXPECT_EQ(back.consent.answer, s.consent.answer) << formatted;
        EXPECT_EQ(back.consent.failure, s.consent.failure) << formatted;
        EXPECT_EQ(back.review.outcome, s.review.outcome) << formatted;
    }
}

}  // namespace
