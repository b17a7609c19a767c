// The frame loop's common case: running plain tweens of every form side by
// side across their loop ends, and game code in setters that changes other
// tweens in the middle of the walk.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/tween/TweenManager.h"

namespace engine {
namespace {

struct Target : Object {
    Target() : Object("target") {}
    float value = 0;
};

enum class Form {
    Field,
    Setter,
    WideSetter,
    VectorField,
    VectorSetter,
    TargetedField,
    TargetedSetter
};

struct LaneCase {
    Form form;
    Ease ease;
    LoopType type;
    int loops;       // -1: endless
    float duration;  // a multiple of 1/64, so the expected times below are exact
    bool unscaled;
};

// Frames are 1/32 s scaled and 1/16 s unscaled: loop ends fall on frames and inside them.
constexpr float kScaled = 1.0f / 32;
constexpr float kUnscaled = 1.0f / 16;
const Vector3 kVectorEnd(10, 20, -10);

// Eased progress of a 0 -> end tween `time` seconds after it started; ends exactly.
float Progress(const LaneCase& c, double time, bool* done) {
    const int loop = static_cast<int>(std::floor(time / c.duration));
    *done = c.loops >= 0 && loop >= c.loops;
    if (*done) return c.type == LoopType::Yoyo && ((c.loops - 1) & 1) ? 0.0f : 1.0f;
    float t = static_cast<float>((time - loop * static_cast<double>(c.duration)) / c.duration);
    if (c.type == LoopType::Yoyo && (loop & 1)) t = 1.0f - t;
    return Easing::Evaluate(c.ease, t);
}

struct Slot {
    size_t which = 0;  // its case
    float value = 0;
    float zero = 0;
    Vector3 vector{0, 0, 0};
    Target target;
    Tween tween;
};

TEST(TweenLanes, EveryFormFollowsItsCurveBesideTheOthersAcrossLoopEnds) {
    const std::vector<LaneCase> cases = {
        {Form::Field, Ease::OutQuad, LoopType::Restart, -1, 13.0f / 64, false},
        {Form::Setter, Ease::OutQuad, LoopType::Restart, -1, 13.0f / 64, false},
        {Form::Setter, Ease::InOutSine, LoopType::Yoyo, -1, 19.0f / 64, false},
        {Form::WideSetter, Ease::InCubic, LoopType::Yoyo, 5, 24.0f / 64, false},
        {Form::VectorField, Ease::Linear, LoopType::Restart, 4, 16.0f / 64, false},
        {Form::VectorSetter, Ease::OutBack, LoopType::Yoyo, -1, 13.0f / 64, false},
        {Form::TargetedField, Ease::Flash, LoopType::Yoyo, 6, 19.0f / 64, false},
        {Form::TargetedSetter, Ease::OutBounce, LoopType::Restart, -1, 24.0f / 64, false},
        {Form::Setter, Ease::InExpo, LoopType::Restart, 3, 13.0f / 64, true},
        {Form::Field, Ease::OutBack, LoopType::Yoyo, 3, 16.0f / 64, true},
    };
    TweenManager tm;
    // Each case twice in a row, so neighbours share a run and runs also break;
    // then each once more, between unlike neighbours, so it plays alone.
    std::vector<std::unique_ptr<Slot>> slots;
    for (int pass = 0; pass < 3; ++pass) {
        for (size_t ci = 0; ci < cases.size(); ++ci) {
            if (pass == 1 && ci % 2 == 1) continue;
            if (pass == 2 && ci % 2 == 0) continue;
            const LaneCase& c = cases[ci];
            for (int copies = pass == 0 ? 2 : 1; copies > 0; --copies) {
                Slot& s = *slots.emplace_back(std::make_unique<Slot>());
                s.which = ci;
                float* f = &s.value;
                Vector3* v = &s.vector;
                switch (c.form) {
                    case Form::Field:
                        s.tween = tm.To(f, 10.0f, c.duration);
                        break;
                    case Form::Setter:
                        s.tween = tm.To<float>([f] { return *f; }, [f](float x) { *f = x; }, 10.0f,
                                               c.duration);
                        break;
                    case Form::WideSetter: {  // too big to copy beside the lane
                        float* z = &s.zero;
                        s.tween = tm.To<float>([f] { return *f; },
                                               [f, z, w = z](float x) { *f = x + *z * *w; }, 10.0f,
                                               c.duration);
                        break;
                    }
                    case Form::VectorField:
                        s.tween = tm.To(v, kVectorEnd, c.duration);
                        break;
                    case Form::VectorSetter:
                        s.tween =
                            tm.To<Vector3>([v] { return *v; }, [v](const Vector3& x) { *v = x; },
                                           kVectorEnd, c.duration);
                        break;
                    case Form::TargetedField:
                        s.tween = tm.To(&s.target.value, 10.0f, c.duration).SetTarget(&s.target);
                        break;
                    case Form::TargetedSetter: {
                        Target* t = &s.target;
                        s.tween = tm.To<float>([t] { return t->value; },
                                               [t](float x) { t->value = x; }, 10.0f, c.duration)
                                      .SetTarget(t);
                        break;
                    }
                }
                s.tween.SetEase(c.ease).SetLoops(c.loops, c.type).SetUnscaledTime(c.unscaled);
            }
        }
    }
    for (int frame = 1; frame <= 100; ++frame) {
        tm.Update(kScaled, kUnscaled);
        for (size_t i = 0; i < slots.size(); ++i) {
            const LaneCase& c = cases[slots[i]->which];
            Slot& s = *slots[i];
            const double time = frame * static_cast<double>(c.unscaled ? kUnscaled : kScaled);
            bool done = false;
            const float e = Progress(c, time, &done);
            const bool vector = c.form == Form::VectorField || c.form == Form::VectorSetter;
            const bool targeted = c.form == Form::TargetedField || c.form == Form::TargetedSetter;
            const float got = vector ? s.vector.x : (targeted ? s.target.value : s.value);
            if (done) {
                EXPECT_EQ(got, 10.0f * e) << "slot " << i << " frame " << frame;
                if (vector) {
                    EXPECT_EQ(s.vector, kVectorEnd * e);
                }
                EXPECT_FALSE(s.tween.IsActive());
                continue;
            }
            EXPECT_NEAR(got, 10.0f * e, 1e-3f) << "slot " << i << " frame " << frame;
            if (vector) {
                EXPECT_NEAR(s.vector.y, 20.0f * e, 2e-3f);
                EXPECT_NEAR(s.vector.z, -10.0f * e, 1e-3f);
            }
            EXPECT_EQ(s.tween.CompletedLoops(), static_cast<int>(std::floor(time / c.duration)))
                << "slot " << i << " frame " << frame;
        }
    }
}

// Tweens whose setters share one type, so the frame loop sets them as one run;
// each setter may run a hook, as game code in a setter might.
class SetterRun : public testing::Test {
protected:
    struct Probe {
        float value = 0;
        int writes = 0;
        std::function<void()> hook;
    };
    TweenManager tm;
    std::vector<std::unique_ptr<Probe>> probes;
    std::vector<Tween> tweens;

    Tween Add(float duration = 1.0f) {
        Probe* p = probes.emplace_back(std::make_unique<Probe>()).get();
        Tween t = tm.To<float>([p] { return p->value; },
                               [p](float v) {
                                   p->value = v;
                                   ++p->writes;
                                   if (p->hook) p->hook();
                               },
                               10.0f, duration)
                      .SetEase(Ease::Linear)
                      .SetLoops(-1);
        tweens.push_back(t);
        return t;
    }
};

TEST_F(SetterRun, ChangesMadeByASetterApplyToTheRestOfTheSameFrame) {
    for (int i = 0; i < 5; ++i) Add();
    tm.Update(0.25f, 0.25f);
    tm.Update(0.25f, 0.25f);  // every tween now plays from the fast path
    const int killedWrites = probes[2]->writes;
    size_t activeInHook = 0;
    probes[0]->hook = [&] {
        probes[0]->hook = nullptr;
        tweens[2].Kill();
        tweens[3].SetEase(Ease::InQuad);
        Add();  // joins at the end and starts next frame
        activeInHook = tm.ActiveCount();
    };
    tm.Update(0.25f, 0.25f);
    EXPECT_EQ(probes[2]->writes, killedWrites);  // killed before its turn: left alone
    EXPECT_FALSE(tweens[2].IsActive());
    EXPECT_NEAR(probes[3]->value, 10.0f * 0.75f * 0.75f, 1e-4f);  // its new ease, this frame
    EXPECT_NEAR(probes[4]->value, 7.5f, 1e-4f);
    EXPECT_EQ(probes[5]->writes, 0);
    EXPECT_EQ(activeInHook, 5u);
    tm.Update(0.25f, 0.25f);
    EXPECT_NEAR(probes[5]->value, 2.5f, 1e-4f);
    EXPECT_NEAR(probes[1]->value, 0.0f, 1e-4f);  // a loop end inside the run: next loop's start
}

TEST_F(SetterRun, TargetDestroyedByAnEarlierSetterIsNotTouched) {
    std::vector<std::unique_ptr<Target>> targets;
    for (int i = 0; i < 3; ++i) {
        targets.push_back(std::make_unique<Target>());
        Add().SetTarget(targets.back().get());
    }
    tm.Update(0.25f, 0.25f);
    tm.Update(0.25f, 0.25f);
    const int before = probes[1]->writes;
    probes[0]->hook = [&] {
        probes[0]->hook = nullptr;
        targets[1].reset();
    };
    tm.Update(0.25f, 0.25f);
    EXPECT_EQ(probes[1]->writes, before);
    EXPECT_FALSE(tweens[1].IsActive());
    EXPECT_NEAR(probes[2]->value, 7.5f, 1e-4f);
}

}  // namespace
}  // namespace engine
