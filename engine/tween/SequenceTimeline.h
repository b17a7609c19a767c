#pragma once
// Internal to engine/tween: building a sequence's timeline and playing it.
//
// A sequence walks its timeline boundary by boundary (every step's start and
// end, every callback's time). At each boundary it first applies every
// child's value for that time, then fires what is due there in insertion
// order, so a large step crosses everything in order and fires each callback
// once, and a callback sees the values of its own moment.
#include "engine/tween/TweenNode.h"

namespace engine {

class TweenControl;
class TweenLanes;
class TweenPlayback;

class SequenceTimeline {
public:
    SequenceTimeline(TweenLanes& lanes, TweenControl& control, TweenPlayback& playback)
        : lanes_(lanes), control_(control), playback_(playback) {}

    // Steps, before the sequence's first update; false (logged) when refused.
    bool Add(TweenNode& seq, TweenNode& child, float at);
    void AddCallback(TweenNode& seq, float at, TweenCallback&& callback);

    // The sorted times where something starts or ends, from its steps.
    void Startup(TweenNode& seq);
    void Advance(TweenNode& seq, float dt);
    // To progress x of `loop`, crossing every boundary on the way.
    void Seek(TweenNode& seq, int loop, float x);
    void Rewind(TweenNode& seq);

    // Killed, freed, or restarted from one of its callbacks: stop walking.
    static bool Interrupted(const TweenNode& n);

private:
    void BeginLoop(TweenNode& seq);
    float TimelineAt(const TweenNode& seq, int loop, float x) const;
    void MoveTimeline(TweenNode& seq, float to);
    void ApplyChildren(TweenNode& seq, float time, bool forward);
    void FireDue(TweenNode& seq, float time, bool callbacks);
    bool SeekChild(TweenNode& c, float local, bool atEnd);

    TweenLanes& lanes_;
    TweenControl& control_;
    TweenPlayback& playback_;
};

}  // namespace engine
