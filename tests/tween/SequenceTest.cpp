/*
 * Checks how a Sequence lays tweens, callbacks and gaps on one timeline, and how it behaves when
 * stepped, looped, nested, restarted or killed. Tests build sequences on the fixture's
 * TweenManager and advance time by hand through Step or Run, so the frame size is part of each
 * scenario. Setters write to plain variables or a Body, while callbacks append strings to the
 * events list, whose order is then compared. Expected values follow from the start times of the
 * steps, so changing a duration means reworking the numbers after it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/tween/TweenManager.h"

namespace engine {
namespace {

bool Logged(const LogCapture& logs, const std::string& part) {
    for (const std::string& line : logs.Errors()) {
        if (line.find(part) != std::string::npos) return true;
    }
    return false;
}

struct Body : Object {
    Body() : Object("body") {}
    Vector3 pos{0, 0, 0};
    Vector3 scale{1, 1, 1};
};

class SequenceTest : public testing::Test {
protected:
    TweenManager tm;
    Body body;
    std::vector<std::string> events;
    float now = 0;

    // The lambdas hold b by reference, so the Body must outlive the tween. No ease is set here;
    // callers that need a certain curve chain SetEase themselves.
    Tween MoveTo(Body& b, const Vector3& end, float duration) {
        return tm.To<Vector3>([&b] { return b.pos; }, [&b](const Vector3& v) { b.pos = v; }, end,
                              duration);
    }
    Tween ScaleTo(Body& b, const Vector3& end, float duration) {
        return tm.To<Vector3>([&b] { return b.scale; }, [&b](const Vector3& v) { b.scale = v; },
                              end, duration);
    }
    Tween FloatTo(float& v, float end, float duration) {
        return tm.To<float>([&v] { return v; }, [&v](float n) { v = n; }, end, duration)
            .SetEase(Ease::Linear);
    }
    void Step(float dt) {
        now += dt;  // callbacks see the time this frame reaches
        tm.Update(dt, dt);
    }
    // Adds 0.5 before truncating so that a quotient just under a whole number does not lose a
    // frame: 1.95 s at 1/60 s must give 117 frames even if the division yields 116.9999.
    void Run(float seconds, float dt) {
        int frames = static_cast<int>(seconds / dt + 0.5f);
        for (int i = 0; i < frames; ++i) Step(dt);
    }
};

// ---- the card flight: squash 0-0.3, rise and unsquash 0.3-0.8, effect at 0.8,
// move back 0.8-1.3 -----------------------------------------------------------

struct FlightCase {
    const char* name;
    float frame;  // 0: one step of 5 s
};

class CardFlight : public SequenceTest, public testing::WithParamInterface<FlightCase> {
protected:
    // Start values that match none of the expected results, so a callback that did not run fails
    // the comparisons.
    Vector3 effectPos{-1};
    Vector3 effectScale{-1};
    float effectTime = -1;

    // Append starts a step at the current end; Join starts it together with the step appended
    // before. The unsquash and the rise both start at 0.3, and the longer rise moves the end to
    // 0.3 + 0.5 = 0.8, where the callback lands and the last move starts, giving 1.3 s in total.
    // End points are absolute, computed from a copy of the position taken before anything moves,
    // so the last move also brings y back from 3 to 0.
    Sequence Build() {
        body.pos = {2, 0, 4};
        const Vector3 p = body.pos;
        return tm.NewSequence()
            .Append(ScaleTo(body, {1.2f, 0.8f, 1}, 0.3f))
            .Append(ScaleTo(body, {1, 1, 1}, 0.3f))
            .Join(MoveTo(body, p + Vector3(0, 3, 0), 0.5f))
            .AppendCallback([this] {
                events.push_back("effect");
                effectPos = body.pos;
                effectScale = body.scale;
                effectTime = now;
            })
            .Append(MoveTo(body, p + Vector3(0, 0, -5), 0.5f)
                        .SetEase(Ease::OutBounce)
                        .OnComplete([this] { events.push_back("panel"); }))
            .OnComplete([this] { events.push_back("complete"); })
            .OnKill([this] { events.push_back("kill"); });
    }
};

TEST_P(CardFlight, CrossesEveryStepInOrderWhateverTheFrameRate) {
    const float frame = GetParam().frame;
    Sequence s = Build();
    EXPECT_FLOAT_EQ(s.Duration(), 1.3f);
    if (frame == 0) {
        Step(5.0f);
    } else {
        Run(1.5f, frame);
    }
    // The nested move completes before the sequence that holds it, and the kill handler comes last
    // because a finished sequence is killed without being asked.
    EXPECT_EQ(events, (std::vector<std::string>{"effect", "panel", "complete", "kill"}));
    // The effect sees the values of 0.8 s, even when one step jumps past it.
    EXPECT_EQ(effectPos, Vector3(2, 3, 4));
    EXPECT_EQ(effectScale, Vector3(1, 1, 1));
    // With one step the callback runs at now = 5, so this window applies only to real frame rates.
    // There it fires on the first frame to reach 0.8 s: with 0.1 s frames, from 0.8 up to but not
    // including 0.9.
    if (frame > 0) {
        EXPECT_GE(effectTime, 0.8f - 1e-4f);
        EXPECT_LT(effectTime, 0.8f + frame);
    }
    EXPECT_EQ(body.pos, Vector3(2, 0, -1));
    EXPECT_FALSE(s.IsActive());
}

INSTANTIATE_TEST_SUITE_P(Sequence, CardFlight,
                         testing::Values(FlightCase{"one_step", 0}, FlightCase{"60fps", 1 / 60.f},
                                         FlightCase{"10fps", 0.1f}),
                         [](const testing::TestParamInfo<FlightCase>& i) {
                             return std::string(i.param.name);
                         });

// Runs without a parameter, so neither this body nor Build may call GetParam. The steps stop at
// 0.3, 0.55, 0.8, 1.05 and 1.3 s: three on boundaries, two inside moves.
TEST_F(CardFlight, EachStepOwnsItsWindow) {
    Build();
    Step(0.3f);
    EXPECT_EQ(body.scale, Vector3(1.2f, 0.8f, 1));  // squash done, exactly
    EXPECT_EQ(body.pos, Vector3(2, 0, 4));          // the rise has not begun
    Step(0.25f);
    EXPECT_GT(body.pos.y, 0);
    EXPECT_LT(body.pos.y, 3);
    EXPECT_GT(body.scale.x, 1);
    EXPECT_LT(body.scale.x, 1.2f);
    EXPECT_TRUE(events.empty());
    Step(0.25f);
    EXPECT_EQ(events, std::vector<std::string>{"effect"});
    EXPECT_EQ(body.pos, Vector3(2, 3, 4));
    Step(0.25f);
    EXPECT_LT(body.pos.z, 4);
    EXPECT_EQ(events.size(), 1u);
    Step(0.25f);
    EXPECT_EQ(events.back(), "kill");
}

// ---- timing rules ----------------------------------------------------------

TEST_F(SequenceTest, SameTimeCallbacksFireInInsertionOrderAfterTheValues) {
    float x = 0, y = 0;
    tm.NewSequence()
        .Append(FloatTo(x, 1, 0.5f).OnComplete([&] { events.push_back("x " + std::to_string(x)); }))
        .InsertCallback(0.5f, [&] { events.push_back("first " + std::to_string(x)); })
        .InsertCallback(0.5f, [&] { events.push_back("second " + std::to_string(y)); })
        .Insert(0.5f, FloatTo(y, 1, 0).OnComplete([&] { events.push_back("y"); }))
        .InsertCallback(0.0f, [&] { events.push_back("zero"); });
    Step(0.3f);
    EXPECT_EQ(events, std::vector<std::string>{"zero"});
    // Goes from 0.3 to 0.6 and crosses 0.5, where four entries meet. The callback that logs y was
    // inserted before the zero-length tween that sets y, yet it reads 1: values are written first,
    // then callbacks run in the order their entries were added.
    Step(0.3f);
    const std::string one = std::to_string(1.0f);
    EXPECT_EQ(events,
              (std::vector<std::string>{"zero", "x " + one, "first " + one, "second " + one, "y"}));
}

TEST_F(SequenceTest, RestartLoopsRewindAndFireEachCallbackOncePerLoop) {
    float h = 0;
    int cycles = 0, completed = 0;
    // A stomp: wait, rise, hold, fall, rest; 2.9 s a cycle.
    tm.NewSequence()
        .AppendInterval(0.2f)
        .Append(FloatTo(h, 1, 0.4f))
        .AppendInterval(0.5f)
        .Append(FloatTo(h, 0, 0.8f))
        .AppendInterval(1.0f)
        .AppendCallback([&] { ++cycles; })
        .SetLoops(3)
        .OnComplete([&] { ++completed; });
    Run(0.4f, 0.05f);
    EXPECT_NEAR(h, 0.5f, 1e-3f);
    Run(2.6f, 0.05f);  // 3.0: in the opening wait of the second cycle
    EXPECT_EQ(cycles, 1);
    EXPECT_NEAR(h, 0, 1e-6f);
    Run(0.3f, 0.05f);  // 3.3
    EXPECT_NEAR(h, 0.5f, 1e-3f);
    // Jumps from 3.3 s past the end at 3 * 2.9 = 8.7 s. The ends of the second and third cycles
    // both fall in this step, and neither callback may be lost.
    Step(20.0f);
    EXPECT_EQ(cycles, 3);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(h, 0);
}

TEST_F(SequenceTest, YoyoSequencePlaysBackwardsThroughItsSteps) {
    float sx = 1, sy = 1;
    // The idle breathing: squash, then back, then the whole thing mirrored.
    tm.NewSequence()
        .Append(FloatTo(sy, 0.8f, 0.5f))
        .Join(FloatTo(sx, 1.1f, 0.5f))
        .Append(FloatTo(sy, 1.0f, 0.5f))
        .Join(FloatTo(sx, 1.0f, 0.5f))
        .SetLoops(-1, LoopType::Yoyo);
    // One sample every 0.25 s. A pass lasts 1 s, so ten samples cover a forward pass, a mirrored
    // one and half of a third. At 1.25 s the mirrored pass stands at 0.75 s of the timeline,
    // halfway between 0.8 and 1, hence 0.9.
    const float expectedY[] = {0.9f, 0.8f, 0.9f, 1.0f, 0.9f, 0.8f, 0.9f, 1.0f, 0.9f, 0.8f};
    for (float want : expectedY) {
        Run(0.25f, 0.05f);
        EXPECT_NEAR(sy, want, 1e-3f) << "at " << now;
    }
    EXPECT_NEAR(sx, 1.1f, 1e-3f);
}

TEST_F(SequenceTest, EaseAppliesToTheWholeTimeline) {
    float x = 0;
    tm.NewSequence().Append(FloatTo(x, 1, 1)).SetEase(Ease::InQuad);
    // InQuad turns half of the timeline into 0.5 * 0.5 = 0.25 of it, and the linear step inside
    // then covers 0.25 of its way.
    Step(0.5f);
    EXPECT_NEAR(x, 0.25f, 1e-5f);
}

TEST_F(SequenceTest, NestedSequencePlaysInsideItsParent) {
    float x = 0, y = 0;
    Sequence inner = tm.NewSequence();
    inner.Append(FloatTo(x, 1, 0.5f)).AppendCallback([&] { events.push_back("inner"); });
    Sequence outer = tm.NewSequence();
    outer.Append(FloatTo(y, 1, 0.5f)).Append(inner).AppendCallback([&] {
        events.push_back("outer " + std::to_string(x));
    });
    EXPECT_FLOAT_EQ(outer.Duration(), 1.0f);
    Step(0.75f);
    EXPECT_EQ(y, 1);
    EXPECT_NEAR(x, 0.5f, 1e-5f);
    // Both callbacks sit at 1.0 s: the inner one runs first, and the outer one already sees x at
    // its end.
    Step(1.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"inner", "outer " + std::to_string(1.0f)}));
}

// ---- control and safety ----------------------------------------------------

TEST_F(SequenceTest, KilledFromItsOwnCallbackStopsThere) {
    float x = 0;
    Sequence s = tm.NewSequence();
    // The kill comes in the middle of a 10 s step that would otherwise cross the whole timeline.
    // The later callback, the tween and OnComplete must be skipped, while OnKill still runs.
    s.AppendInterval(0.5f)
        .AppendCallback([&] {
            events.push_back("stop");
            s.Kill();
        })
        .AppendCallback([&] { events.push_back("never"); })
        .Append(FloatTo(x, 1, 1))
        .OnComplete([&] { events.push_back("complete"); })
        .OnKill([&] { events.push_back("kill"); });
    Step(10.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"stop", "kill"}));
    EXPECT_EQ(x, 0);
    EXPECT_FALSE(s.IsActive());
    Step(1.0f);
    EXPECT_EQ(tm.ActiveCount(), 0u);
}

TEST_F(SequenceTest, NestedTweenCallbackHandsThePropertyToANewTween) {
    // A ramp jump: the joined grow tween ends at 1 s and starts a shrink that
    // must own the scale from then on, while the jump runs to 2.3 s.
    body.scale = {1, 1, 1};
    // The shrink is created at about 1.0 s and needs 0.3 + 0.6 s more, so it ends near 1.9 s. If
    // the sequence kept writing the end value of the finished grow tween, the scale would stay at
    // 2 instead of reaching 0.
    tm.NewSequence()
        .Append(tm.Jump([this] { return body.pos; }, [this](const Vector3& v) { body.pos = v; },
                        Vector3(0, -2, 13), 5, 1, 2.3f)
                    .SetEase(Ease::Flash))
        .Join(ScaleTo(body, {2, 2, 2}, 1.0f).SetEase(Ease::InOutSine).OnComplete([this] {
            ScaleTo(body, {0, 0, 0}, 0.6f).SetDelay(0.3f).SetEase(Ease::InExpo);
        }))
        .OnComplete([this] { events.push_back("landed"); });
    Run(1.95f, 1 / 60.f);
    EXPECT_EQ(body.scale, Vector3(0, 0, 0));
    EXPECT_TRUE(events.empty());
    Run(0.4f, 1 / 60.f);
    EXPECT_EQ(events, std::vector<std::string>{"landed"});
    EXPECT_EQ(body.pos, Vector3(0, -2, 13));
    EXPECT_EQ(body.scale, Vector3(0, 0, 0));
}

TEST_F(SequenceTest, RestartRewindsEveryStepToItsStartValues) {
    body.scale = {1, 1, 1};
    body.pos = {0, 0, 0};
    Sequence run = tm.NewSequence();
    // Two steps write scale.y and two write pos.y. The second pair starts from 0.7 and 0.5, so a
    // rewind has to finish on the starts of the first pair, 1 and 0, or the later starts would
    // remain.
    run.Append(tm.To<float>([this] { return body.scale.y; }, [this](float v) { body.scale.y = v; },
                            0.7f, 0.2f))
        .Join(tm.To<float>([this] { return body.pos.y; }, [this](float v) { body.pos.y = v; }, 0.5f,
                           0.2f))
        .Append(tm.To<float>([this] { return body.pos.y; }, [this](float v) { body.pos.y = v; },
                             0.0f, 0.2f))
        .Join(tm.To<float>([this] { return body.scale.y; }, [this](float v) { body.scale.y = v; },
                           1.0f, 0.2f))
        .SetLoops(-1, LoopType::Yoyo)
        .OnKill([this] {
            body.scale = {1, 1, 1};
            body.pos = {0, 0, 0};
        });
    Run(0.3f, 0.05f);
    run.Restart();
    EXPECT_EQ(body.scale.y, 1);
    EXPECT_EQ(body.pos.y, 0);
    Run(0.2f, 0.05f);
    EXPECT_NEAR(body.scale.y, 0.7f, 1e-5f);
    EXPECT_NEAR(body.pos.y, 0.5f, 1e-5f);
    run.Kill();
    EXPECT_EQ(body.scale, Vector3(1, 1, 1));
}

TEST_F(SequenceTest, PunchPausesTheTargetsTweensAndRestoresOnKill) {
    // A character change: pause the crowd's own tweens, punch its scale, resume
    // them on completion; the kill handler puts the scale back.
    Tween pulse = ScaleTo(body, {3, 3, 3}, 10).SetTarget(&body);
    Step(1.0f);
    auto punch = [this] {
        const Vector3 s0 = body.scale;
        tm.Pause(&body);
        Body* b = &body;
        return tm.NewSequence()
            .Append(tm.Punch([b] { return b->scale; }, [b](const Vector3& v) { b->scale = v; },
                             Vector3(0.075f), 0.4f, 10, 1)
                        .SetEase(Ease::OutBounce))
            .OnComplete([this, b] { tm.Play(b); })
            .OnKill([b, s0] { b->scale = s0; });
    };
    const Vector3 before = body.scale;
    Sequence first = punch();
    EXPECT_FALSE(pulse.IsPlaying());
    Run(0.2f, 0.05f);
    // Has to come before the next punch() call: the kill handler restores the scale which that
    // call reads into s0. Otherwise the second punch would keep a half-punched scale as its rest
    // value.
    first.Kill();  // changed again within 0.4 s
    EXPECT_EQ(body.scale, before);
    Sequence second = punch();
    Step(0.45f);  // one step past its end: the pulse resumes from the next frame
    EXPECT_FALSE(second.IsActive());
    EXPECT_TRUE(pulse.IsPlaying());
    EXPECT_EQ(body.scale, before);
    Step(0.1f);
    EXPECT_GT(body.scale.x, before.x);
}

// Once doomed is reset, raw dangles, so neither the getter nor the setter may run again. SetTarget
// ties the tween to the life of the object, and the write count shows the setter was left alone.
// The sequence itself plays on to its completion.
TEST_F(SequenceTest, DestroyedTargetOfANestedTweenLeavesItUntouched) {
    auto doomed = std::make_unique<Body>();
    Body* raw = doomed.get();
    int writes = 0;
    float x = 0;
    Sequence s = tm.NewSequence();
    s.Append(tm.To<float>([raw] { return raw->pos.x; },
                          [raw, &writes](float v) {
                              raw->pos.x = v;
                              ++writes;
                          },
                          1.0f, 1.0f)
                 .SetTarget(raw))
        .Join(FloatTo(x, 1, 1))
        .OnComplete([&] { events.push_back("complete"); });
    Step(0.5f);
    const int before = writes;
    doomed.reset();
    Step(1.0f);
    EXPECT_EQ(writes, before);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(events, std::vector<std::string>{"complete"});
}

TEST_F(SequenceTest, StepsAddedAfterTheStartAreRefused) {
    LogCapture logs;
    float x = 0, y = 0;
    Sequence s = tm.NewSequence();
    s.Append(FloatTo(x, 1, 1));
    Step(0.1f);
    Tween late = FloatTo(y, 1, 1);
    s.Append(late);
    EXPECT_TRUE(Logged(logs, "before its first update"));
    EXPECT_FALSE(late.IsNested());
    Step(1.0f);
    EXPECT_EQ(y, 1);  // it simply plays on its own
    // A nested tween cannot be driven on its own.
    Sequence t = tm.NewSequence();
    Tween inner = FloatTo(x, 0, 1);
    t.Append(inner);
    inner.Pause();
    EXPECT_TRUE(Logged(logs, "control the sequence"));
}

}  // namespace
}  // namespace engine
