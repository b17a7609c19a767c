/*
 * Steps a TweenManager by hand with chosen deltas, so each expected value can be worked out on
 * paper. The fixture owns one manager and one float; FloatTo builds a tween that reads and writes
 * that float through lambdas, and Run feeds the manager equal frames. Update takes the scaled
 * delta first and the unscaled delta second. Settings are chained onto the returned handle before
 * the first Update, since that is when a tween starts and reads its start value. Whatever a lambda
 * captures by reference must stay alive while the manager is still being updated.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/tween/TweenManager.h"

namespace engine {
namespace {

// An Object that tweens can be tied to through SetTarget, so that they can be paused, played or
// killed as a group and die with it.
struct Target : Object {
    Target() : Object("target") {}
    float value = 0;
};

class TweenTest : public testing::Test {
protected:
    TweenManager tm;
    float value = 0;
    int writes = 0;
    // Callbacks append here, so a test can check their order as well as their number.
    std::vector<std::string> log;

    // Takes no start value: the getter supplies it when the tween starts. Tests therefore set
    // `value` first, or change it during a delay.
    Tween FloatTo(float end, float duration) {
        return tm.To<float>([this] { return value; },
                            [this](float v) {
                                value = v;
                                ++writes;
                            },
                            end, duration);
    }
    // Frames of `dt` until `seconds` have passed.
    void Run(float seconds, float dt = 0.01f) {
        // Adding 0.5 rounds to the nearest frame count. Truncation alone could drop a frame when a
        // quotient such as 3.9f / 0.1f falls just below 39.
        int frames = static_cast<int>(seconds / dt + 0.5f);
        for (int i = 0; i < frames; ++i) tm.Update(dt, dt);
    }
};

TEST_F(TweenTest, ReadsTheStartValueWhenItStartsAfterItsDelay) {
    value = 1;
    Tween t = FloatTo(11, 1).SetEase(Ease::Linear).SetDelay(0.5f);
    tm.Update(0.25f, 0.25f);
    EXPECT_EQ(value, 1);
    value = 3;  // changed during the delay: the tween must start from here
    // This frame uses up the 0.5 s delay, so the next one is half of the tween: 3 + (11 - 3) * 0.5
    // = 7. A start value read at creation would give 1 + 10 * 0.5 = 6.
    tm.Update(0.25f, 0.25f);
    tm.Update(0.5f, 0.5f);
    EXPECT_NEAR(value, 7, 1e-5f);
    EXPECT_TRUE(t.IsPlaying());
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndIsOneSetting) {
    // No SetEase here, so the default applies. OutQuad at half time is 1 - 0.5 * 0.5 = 0.75, hence
    // 7.5; InQuad below is 0.5 * 0.5 = 0.25, hence 2.5.
    FloatTo(10, 1);
    tm.Update(0.5f, 0.5f);
    EXPECT_NEAR(value, 7.5f, 1e-5f);

    // Finishes the first tween, so that it no longer writes `value` when the second one starts.
    tm.Update(1.0f, 1.0f);  // done
    tm.SetDefaultEase(Ease::InQuad);
    value = 0;
    FloatTo(10, 1);
    tm.Update(0.5f, 0.5f);
    EXPECT_NEAR(value, 2.5f, 1e-5f);
}

TEST_F(TweenTest, CompletionWritesTheEndValueThenCompleteThenKill) {
    Tween t = FloatTo(0.3f, 0.7f)
                  .SetEase(Ease::InOutSine)
                  .OnComplete([this] { log.push_back("complete " + std::to_string(value)); })
                  .OnKill([this] { log.push_back("kill"); });
    Run(2.0f, 1.0f / 60.0f);
    EXPECT_EQ(value, 0.3f);  // exactly, not within rounding
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "complete " + std::to_string(0.3f));
    EXPECT_EQ(log[1], "kill");
    EXPECT_FALSE(t.IsActive());
    // The handle outlives its tween. Neither call may write or run a callback again, which the
    // unchanged log size confirms.
    t.Restart();  // inert
    t.Complete();
    Run(1.0f);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(TweenTest, ZeroDurationHonoursItsDelay) {
    int completed = 0;
    value = 2;
    // With no duration the delay is all that is left to wait for: 0.4 s is still inside it, and
    // 0.6 s is past it, where the end value and the completion arrive in the same frame.
    FloatTo(9, 0).SetDelay(0.5f).OnComplete([&] { ++completed; });
    tm.Update(0.4f, 0.4f);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(completed, 0);
    tm.Update(0.2f, 0.2f);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(completed, 1);
    Run(1.0f);
    EXPECT_EQ(completed, 1);
}

struct LoopCase {
    // Also becomes the suffix of the generated test name, so it must be unique and hold only
    // letters, digits and underscores.
    const char* name;
    LoopType type;
    int loops;
    // Must rise, because the test visits the times in one forward pass, and must stay below
    // `loops` seconds, because completion is not allowed at a sample.
    float at[4];        // sample times
    float expected[4];  // value of a 0 -> 10 linear tween of 1 s at those times
    // Exact value after the last loop. Yoyo ends at 10 after an odd count and back at 0 after an
    // even one; Incremental ends at 3 * 10 = 30.
    float final;
};

class LoopKinds : public TweenTest, public testing::WithParamInterface<LoopCase> {};

TEST_P(LoopKinds, FollowEachCycleAndLandExactlyAtTheEnd) {
    const LoopCase& c = GetParam();
    int completed = 0;
    FloatTo(10, 1).SetEase(Ease::Linear).SetLoops(c.loops, c.type).OnComplete([&] { ++completed; });
    float now = 0;
    for (int i = 0; i < 4; ++i) {
        // Small frames, so loop boundaries are crossed mid-frame as in the game.
        while (now + 0.05f < c.at[i] - 1e-4f) {
            tm.Update(0.05f, 0.05f);
            now += 0.05f;
        }
        // The loop stops before any step that would reach the sample time, so a positive remainder
        // is left to land on it. For 0.5 the steps stop at about 0.45 and this frame adds the last
        // 0.05.
        tm.Update(c.at[i] - now, c.at[i] - now);
        now = c.at[i];
        EXPECT_NEAR(value, c.expected[i], 1e-3f) << c.name << " at " << c.at[i];
        EXPECT_EQ(completed, 0);
    }
    // Plays what is left of the loops plus half a second. After the restart case's last sample
    // that is 3 - 2.9 + 0.5 = 0.6 s, or 12 frames.
    Run(static_cast<float>(c.loops) - now + 0.5f, 0.05f);
    EXPECT_EQ(value, c.final) << c.name;
    EXPECT_EQ(completed, 1);
}

// Expected values come from the cycle and the time within it. Yoyo at 1.25 is a quarter into the
// backward second cycle, so 10 - 2.5 = 7.5. Incremental at 2.25 has two finished cycles behind it,
// so 20 + 2.5 = 22.5.
INSTANTIATE_TEST_SUITE_P(
    Tween, LoopKinds,
    testing::Values(
        LoopCase{"restart", LoopType::Restart, 3, {0.5f, 1.25f, 2.5f, 2.9f}, {5, 2.5f, 5, 9}, 10},
        LoopCase{"yoyo", LoopType::Yoyo, 3, {0.5f, 1.25f, 1.9f, 2.25f}, {5, 7.5f, 1, 2.5f}, 10},
        LoopCase{"yoyo_even", LoopType::Yoyo, 4, {0.5f, 1.5f, 2.5f, 3.75f}, {5, 5, 5, 2.5f}, 0},
        LoopCase{"incremental",
                 LoopType::Incremental,
                 3,
                 {0.5f, 1.5f, 2.25f, 2.75f},
                 {5, 15, 22.5f, 27.5f},
                 30}),
    [](const testing::TestParamInfo<LoopCase>& p) { return std::string(p.param.name); });

TEST_F(TweenTest, ManyLoopsDoNotDrift) {
    // 500 loops of 0.1 s take 50 s, so the 60 s run passes the end. The exact comparison then
    // fails if rounding from the loops has leaked into the last write.
    FloatTo(0.3f, 0.1f).SetEase(Ease::InOutSine).SetLoops(500, LoopType::Restart);
    Run(60.0f, 1.0f / 60.0f);
    EXPECT_EQ(value, 0.3f);

    value = 0.1f;
    // Each loop adds 0.4 - 0.1, and the last one ends 499 such steps above the first end value,
    // near 150.1. The expected expression is compared without a tolerance, so the order of its
    // operations matters.
    FloatTo(0.4f, 0.1f).SetLoops(500, LoopType::Incremental);
    Run(60.0f, 1.0f / 60.0f);
    // Loop bases come from the start value, not from the value last written.
    EXPECT_EQ(value, 0.4f + (0.4f - 0.1f) * 499.0f);
}

TEST_F(TweenTest, EndlessLoopsNeverComplete) {
    int completed = 0;
    // A loop count of -1 means no end.
    FloatTo(1, 0.5f).SetLoops(-1, LoopType::Yoyo).OnComplete([&] { ++completed; });
    // 1000.25 s over cycles of 0.5 s is 2000 whole cycles and half of the next.
    tm.Update(1000.25f, 1000.25f);  // one huge step lands mid-loop, not at an end
    Run(10.0f, 0.1f);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(tm.ActiveCount(), 1u);
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 1);
}

TEST_F(TweenTest, SpeedBasedReadsTheDurationAsARate) {
    int completed = 0;
    Tween t =
        FloatTo(360, 90).SetEase(Ease::Linear).SetSpeedBased().OnComplete([&] { ++completed; });
    // The duration depends on the distance, and so on the start value, which is not read until the
    // tween starts. A zero-length frame starts it without moving it: 360 units at 90 per second
    // make 4 s.
    tm.Update(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(t.Duration(), 4.0f);
    // 3.9 s at 90 per second is 351, just short of the end; the 0.2 s run after it passes 4 s.
    Run(3.9f, 0.1f);
    EXPECT_NEAR(value, 351, 1e-2f);
    EXPECT_EQ(completed, 0);
    Run(0.2f, 0.1f);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(value, 360);
}

TEST_F(TweenTest, TimeScaleZeroFreezesScaledTweensOnly) {
    float real = 0;
    FloatTo(10, 1).SetEase(Ease::Linear);
    tm.To<float>([&] { return real; }, [&](float v) { real = v; }, 10.0f, 1.0f)
        .SetEase(Ease::Linear)
        .SetUnscaledTime();
    // The unscaled tween gets 5 * 0.1 = 0.5 s and reaches 5, while the scaled one is given no time
    // at all.
    for (int i = 0; i < 5; ++i) tm.Update(0.0f, 0.1f);  // scaled delta 0: time scale 0
    EXPECT_EQ(value, 0);
    EXPECT_NEAR(real, 5, 1e-4f);
}

TEST_F(TweenTest, PauseResumeRestartAndCompleteOneTween) {
    int completed = 0;
    Tween t = FloatTo(10, 1).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    tm.Update(0.5f, 0.5f);
    t.Pause();
    EXPECT_FALSE(t.IsPlaying());
    // Paused time must not count. Only 0.5 + 0.25 s are played, giving 7.5; with these 0.3 s
    // included the tween would already be past its end.
    tm.Update(0.3f, 0.3f);
    EXPECT_NEAR(value, 5, 1e-5f);
    t.Play();
    tm.Update(0.25f, 0.25f);
    EXPECT_NEAR(value, 7.5f, 1e-5f);
    t.Restart();
    EXPECT_EQ(value, 0);  // back to the start value at once
    tm.Update(0.1f, 0.1f);
    EXPECT_NEAR(value, 1, 1e-5f);
    // Takes effect inside the call, with no Update: the end value is written, OnComplete runs and
    // the handle goes inactive.
    t.Complete();
    EXPECT_EQ(value, 10);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, AutoKillOffKeepsACompletedTweenForRestart) {
    // With auto-kill off, completion leaves the tween in place, so the handle can still report
    // IsComplete and be restarted.
    Tween t = FloatTo(4, 1).SetAutoKill(false);
    tm.Update(2.0f, 2.0f);
    EXPECT_TRUE(t.IsComplete());
    EXPECT_EQ(value, 4);
    value = 1;  // restart goes back to the captured start, not the current value
    t.Restart();
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(t.IsPlaying());
}

TEST_F(TweenTest, StaleHandleStaysInertWhenItsSlotIsReused) {
    Tween a = FloatTo(1, 1);
    a.Kill();
    tm.Update(0.1f, 0.1f);  // the slot goes back to the pool here
    float other = 0;
    Tween b = tm.To<float>([&] { return other; }, [&](float v) { other = v; }, 5.0f, 1.0f);
    ASSERT_EQ(tm.PoolSize(), 1u);  // a pool of one: b reuses a's slot
    EXPECT_FALSE(a.IsActive());
    // Calls through the old handle must not reach b, though both name the same slot. The handles
    // also compare unequal, so a handle has to carry more than its slot.
    a.Kill();
    a.Pause();
    EXPECT_TRUE(b.IsPlaying());
    EXPECT_FALSE(a == b);
}

TEST_F(TweenTest, RoomMadeAheadChangesNothingButMemory) {
    // The same tweens, sequences and kills on a manager with room made for
    // more than they need and on one without: the same values, slots and
    // live counts, frame after frame.
    TweenManager roomy;
    roomy.Reserve(700);
    EXPECT_EQ(roomy.PoolSize(), 0u) << "room is not slots";
    // Builds 200 groups of three floats, as i runs over multiples of 3. Odd i joins two tweens in
    // a sequence; even i starts a plain one and a yoyo one. The tweens keep raw pointers into v,
    // so its buffer must not move while they live.
    const auto script = [](TweenManager& m, std::vector<float>& v) {
        v.assign(600, 0.0f);
        for (size_t i = 0; i < v.size(); i += 3) {
            float* f = &v[i];
            if (i % 2) {
                Sequence s = m.NewSequence();
                s.Append(m.To(f, 2.0f, 0.3f)).Join(m.To(f + 1, 3.0f, 0.2f));
            } else {
                m.To(f, 1.0f, 0.1f + 0.001f * static_cast<float>(i));
                m.To(f + 2, 4.0f, 0.4f).SetLoops(2, LoopType::Yoyo);
            }
        }
    };
    std::vector<float> a, b;
    script(tm, a);
    script(roomy, b);
    for (int frame = 0; frame < 120; ++frame) {
        tm.Update(0.01f, 0.01f);
        roomy.Update(0.01f, 0.01f);
        ASSERT_EQ(a, b) << "frame " << frame;
        ASSERT_EQ(tm.PoolSize(), roomy.PoolSize());
        ASSERT_EQ(tm.LiveNodes(), roomy.LiveNodes());
        ASSERT_EQ(tm.ActiveCount(), roomy.ActiveCount());
        // 0.21 s have passed, so the short tweens are finished and the long ones still run: new
        // tweens meet both freed and occupied slots. Assigning the same size again reuses the
        // vector's buffer, which keeps the older tweens' pointers usable.
        if (frame == 20) script(tm, a), script(roomy, b);  // the freed slots again
    }
    // The second batch starts at 0.21 s and its longest tween takes 2 * 0.4 s, so all is over by
    // about 1.01 s of the 1.2 s run.
    EXPECT_EQ(roomy.LiveNodes(), 0u);
}

TEST_F(TweenTest, PauseResumeAndKillByTarget) {
    Target x, y;
    int killed = 0;
    // Sized once and never grown, because the lambdas hold references to its elements.
    std::vector<float> xs(3, 0.0f);
    for (float& v : xs) {
        tm.To<float>([&v] { return v; }, [&v](float n) { v = n; }, 1.0f, 1.0f)
            .SetTarget(&x)
            .OnKill([&] { ++killed; });
    }
    tm.To<float>([&] { return y.value; }, [&](float n) { y.value = n; }, 1.0f, 1.0f).SetTarget(&y);
    tm.Update(0.2f, 0.2f);
    // The by-target calls return how many tweens they acted on. That is why the second Kill near
    // the end, with none left for x, returns 0.
    EXPECT_EQ(tm.Pause(&x), 3);
    const float held = xs[0];
    tm.Update(0.2f, 0.2f);
    EXPECT_EQ(xs[0], held);
    EXPECT_GT(y.value, 0.2f);  // other targets keep going
    EXPECT_EQ(tm.Play(&x), 3);
    tm.Update(0.2f, 0.2f);
    EXPECT_GT(xs[0], held);
    EXPECT_EQ(tm.Kill(&x), 3);
    EXPECT_EQ(killed, 3);
    tm.Update(0.2f, 0.2f);
    EXPECT_EQ(tm.ActiveCount(), 1u);
    EXPECT_EQ(tm.Kill(&x), 0);
}

TEST_F(TweenTest, DestroyedTargetKillsTheTweenBeforeItIsTouched) {
    auto target = std::make_unique<Target>();
    // The lambdas keep this bare pointer after the object is gone. SetTarget is what stops the
    // manager from calling them then.
    Target* raw = target.get();
    int completed = 0, killed = 0, touched = 0;
    Tween t = tm.To<float>([raw] { return raw->value; },
                           [raw, &touched](float v) {
                               raw->value = v;
                               ++touched;
                           },
                           1.0f, 1.0f)
                  .SetTarget(raw)
                  .OnComplete([&] { ++completed; })
                  .OnKill([&] { ++killed; });
    tm.Update(0.5f, 0.5f);
    const int before = touched;
    target.reset();  // destroyed mid-tween
    // This frame would also bring the tween to its 1 s end, so the test covers the case where
    // death of the target and completion fall together: only OnKill may run.
    tm.Update(0.5f, 0.5f);
    EXPECT_EQ(touched, before);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(killed, 1);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, CallbacksMayKillAndStartTweensIncludingThemselves) {
    float b = 0, c = 0;
    // Declared ahead of the assignment so that the callback can capture it by reference. The
    // callback runs during Update, when the handle has been filled in.
    Tween self;
    Tween other = tm.To<float>([&] { return b; }, [&](float v) { b = v; }, 1.0f, 10.0f);
    int kills = 0;
    self = FloatTo(1, 0.5f)
               .OnComplete([&] {
                   self.Kill();  // itself, from its own callback
                   other.Kill();
                   tm.To<float>([&] { return c; }, [&](float v) { c = v; }, 1.0f, 1.0f);
               })
               .OnKill([&] { ++kills; });
    tm.Update(0.6f, 0.6f);
    EXPECT_EQ(kills, 1);  // once, though both the callback and completion kill it
    EXPECT_FALSE(other.IsActive());
    EXPECT_EQ(c, 0);  // made during the update: starts next frame
    tm.Update(0.5f, 0.5f);
    EXPECT_GT(c, 0);
    EXPECT_EQ(tm.ActiveCount(), 1u);
}

TEST_F(TweenTest, RestartFromItsOwnOnCompleteKeepsItAlive) {
    int completed = 0;
    Tween t;
    t = FloatTo(1, 0.5f).OnComplete([&] {
        // Completions come about every 0.5 s. The first two restart the tween, which must survive
        // the auto-kill that follows its callback; the third lets it die.
        if (++completed < 3) t.Restart();
    });
    Run(3.0f, 0.1f);
    EXPECT_EQ(completed, 3);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, KillAllKillsWithoutCompletingAndTheManagerStaysUsable) {
    int completed = 0, killed = 0;
    for (int i = 0; i < 4; ++i) {
        FloatTo(1, 1).OnComplete([&] { ++completed; }).OnKill([&] { ++killed; });
    }
    tm.Update(0.5f, 0.5f);
    // OnKill runs within KillAll, so the count of 4 is already there before the next Update.
    EXPECT_EQ(tm.KillAll(), 4);
    EXPECT_EQ(killed, 4);
    EXPECT_EQ(completed, 0);
    tm.Update(0.1f, 0.1f);
    EXPECT_EQ(tm.ActiveCount(), 0u);
    value = 0;
    FloatTo(2, 1).SetEase(Ease::Linear);
    tm.Update(0.5f, 0.5f);
    EXPECT_NEAR(value, 1, 1e-5f);
}

TEST_F(TweenTest, KillAllFromACallbackDuringTheUpdate) {
    int killed = 0;
    // Kills the whole set while Update is still in progress, including the tween whose callback is
    // running.
    FloatTo(1, 0.1f).OnComplete([&] { tm.KillAll(); });
    for (int i = 0; i < 3; ++i) FloatTo(1, 5).OnKill([&] { ++killed; });
    tm.Update(0.2f, 0.2f);
    EXPECT_EQ(killed, 3);
    EXPECT_EQ(tm.ActiveCount(), 0u);
}

TEST_F(TweenTest, PooledNodesReleaseWhatTheirCallbacksHold) {
    auto held = std::make_shared<int>(7);
    // Not trivially copyable: the pool must run its destructor on release.
    FloatTo(1, 0.1f).OnComplete([held, s = std::string("named")] { (void)s; });
    // One owner is the test, the other the stored callback. Chaining and storing must leave no
    // further copy behind.
    EXPECT_EQ(held.use_count(), 2);
    tm.Update(1.0f, 1.0f);
    EXPECT_EQ(held.use_count(), 1);

    FloatTo(1, 1).OnKill([held] {});
    // Reset must release the stored callback at once, with no Update in between.
    tm.Reset();
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(tm.ActiveCount(), 0u);
}

TEST_F(TweenTest, DelayedCallFiresOnceAfterItsDelay) {
    int fired = 0;
    tm.DelayedCall(0.3f, [&] { ++fired; });
    tm.Update(0.2f, 0.2f);
    EXPECT_EQ(fired, 0);
    tm.Update(0.2f, 0.2f);
    EXPECT_EQ(fired, 1);
    tm.Update(1.0f, 1.0f);
    EXPECT_EQ(fired, 1);
}

// Gives the Vector3 tweens a position to work on. The start at {1, 2, 3} tells a return to the
// start apart from a return to the origin.
class SpecialTween : public TweenTest {
protected:
    Vector3 pos{1, 2, 3};
    auto Get() {
        return [this] { return pos; };
    }
    auto Set() {
        return [this](const Vector3& v) { pos = v; };
    }
};

TEST_F(SpecialTween, PunchSwingsBothWaysAroundTheStartAndReturnsToIt) {
    const Vector3 start = pos;
    tm.Punch(Get(), Set(), Vector3(0, 1, 0), 1.0f, 10, 1.0f).SetEase(Ease::Linear);
    float highest = -1e9f, lowest = 1e9f;
    // 99 frames stop at 0.99 s, so both extremes are taken while the punch still runs. The 0.05 s
    // step afterwards crosses the end and must restore the start exactly.
    for (int i = 0; i < 99; ++i) {
        tm.Update(0.01f, 0.01f);
        highest = std::max(highest, pos.y);
        lowest = std::min(lowest, pos.y);
    }
    EXPECT_GT(highest, start.y + 0.5f);
    EXPECT_LT(lowest, start.y - 0.3f);
    EXPECT_EQ(pos.x, start.x);
    tm.Update(0.05f, 0.05f);
    EXPECT_EQ(pos, start);

    // No elasticity: never swings past the start.
    tm.Punch(Get(), Set(), Vector3(0, 1, 0), 1.0f, 10, 0.0f).SetEase(Ease::Linear);
    for (int i = 0; i < 100; ++i) {
        tm.Update(0.01f, 0.01f);
        EXPECT_GE(pos.y, start.y - 1e-6f);
    }
}

TEST_F(SpecialTween, JumpHopsAndLandsExactlyOnTheEnd) {
    pos = {0, 0, 0};
    // Two hops in 1 s take 0.5 s each, so 0.25 s is the top of the first, at height 2, with a
    // quarter of the way covered: z = 2.5.
    tm.Jump(Get(), Set(), Vector3(0, 0, 10), 2.0f, 2, 1.0f).SetEase(Ease::Linear);
    tm.Update(0.25f, 0.25f);
    EXPECT_NEAR(pos.y, 2.0f, 1e-4f);  // top of the first hop
    EXPECT_NEAR(pos.z, 2.5f, 1e-4f);
    tm.Update(0.25f, 0.25f);
    EXPECT_NEAR(pos.y, 0.0f, 1e-4f);  // touches down between hops
    tm.Update(0.6f, 0.6f);
    EXPECT_EQ(pos, Vector3(0, 0, 10));

    // The ease drives the whole jump: with Flash it still lands exactly.
    pos = {0, 0, 0};
    tm.Jump(Get(), Set(), Vector3(0, -2, 13), 5.0f, 1, 2.3f).SetEase(Ease::Flash);
    Run(2.4f, 1.0f / 60.0f);
    EXPECT_EQ(pos, Vector3(0, -2, 13));
}

TEST_F(SpecialTween, PathRunsAtConstantSpeedThroughAbsolutePoints) {
    pos = {0, 0, 0};
    const Vector3 points[] = {{1, 0, 0}, {1, 3, 0}, {1, 3, 0}, {5, 3, 0}};  // lengths 1, 3, 0, 4
    int completed = 0;
    // The path is 8 units long and takes 2 s, so 4 units per second. At 1.25 s that is 5 units: 1
    // + 3 + 0 used up and 1 into the last segment, x = 2.
    tm.Path(Get(), Set(), points, 2.0f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    tm.Update(0.25f, 0.25f);  // 1 of 8 units
    EXPECT_NEAR(pos.x, 1, 1e-5f);
    EXPECT_NEAR(pos.y, 0, 1e-5f);
    tm.Update(0.5f, 0.5f);  // 3 of 8
    EXPECT_NEAR(pos.y, 2, 1e-5f);
    tm.Update(0.5f, 0.5f);  // 5 of 8: past the zero-length segment
    EXPECT_NEAR(pos.x, 2, 1e-5f);
    EXPECT_NEAR(pos.y, 3, 1e-5f);
    tm.Update(1.0f, 1.0f);
    EXPECT_EQ(pos, Vector3(5, 3, 0));
    EXPECT_EQ(completed, 1);

    // Speed-based: the path's length over the rate.
    pos = {0, 0, 0};
    // The leg from the current position to the first point counts too, which is why `pos` is reset
    // first: 8 units at 4 per second make 2 s.
    Tween t = tm.Path(Get(), Set(), points, 4.0f).SetSpeedBased();
    tm.Update(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(t.Duration(), 2.0f);
}

TEST_F(SpecialTween, QuaternionTweenTurnsTheShortWay) {
    Quaternion q(1, 0, 0, 0);
    tm.To<Quaternion>([&] { return q; }, [&](const Quaternion& v) { q = v; },
                      math::Euler(0, 0, 270), 1.0f)
        .SetEase(Ease::Linear);
    tm.Update(0.5f, 0.5f);
    // 270 degrees one way is 90 the other: halfway is -45 (315).
    EXPECT_NEAR(math::EulerAngles(q).z, 315.0f, 1e-2f);
}

TEST_F(SpecialTween, EulerTweenTurnsTheFullAngleAndKeepsAddingTurns) {
    Vector3 euler{0, 0, 0};
    // Angles are tweened as plain numbers here, so 360 is a real turn and not a return to the same
    // rotation. At 90 degrees per second a loop takes 4 s.
    tm.EulerTo([&] { return euler; }, [&](const Vector3& v) { euler = v; }, Vector3(0, 0, 360),
               90.0f)
        .SetEase(Ease::Linear)
        .SetSpeedBased()
        .SetLoops(-1, LoopType::Incremental);
    tm.Update(2.0f, 2.0f);
    EXPECT_NEAR(euler.z, 180, 1e-3f);
    tm.Update(4.0f, 4.0f);
    EXPECT_NEAR(euler.z, 540 - 360, 1e-3f);  // offsets stay below a turn
    // Adds 1000 more loops. An offset that kept growing would pass 360000 degrees, where
    // neighbouring floats are about 0.03 apart and the motion would turn coarse.
    for (int i = 0; i < 4000; ++i) tm.Update(1.0f, 1.0f);
    EXPECT_LT(std::fabs(euler.z), 720.0f);
}

}  // namespace
}  // namespace engine
