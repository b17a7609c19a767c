#pragma once
// Internal to engine/tween: how one tween moves through time and writes its
// values (start-up, eases, loops, the special kinds), and the full update of
// a node the lanes cannot play. Sequences hand their own timeline to
// SequenceTimeline; ends, kills and callbacks go through TweenControl.
#include <cstdint>

#include "engine/tween/TweenNode.h"

namespace engine {

class SequenceTimeline;
class TweenControl;
class TweenLanes;

class TweenPlayback {
public:
    TweenPlayback(TweenLanes& lanes, TweenControl& control, SequenceTimeline& timeline)
        : lanes_(lanes), control_(control), timeline_(timeline) {}

    // The full update of a top-level node for one frame: its delay, loop
    // ends, callbacks or timeline; hands it to its lane when it can run there.
    void Step(TweenNode& n, float scaledDelta, float unscaledDelta);
    // Reads the start values (a speed-based tween learns its duration here).
    void Startup(TweenNode& n);
    // The value at progress t of `loop` (a yoyo's odd loops run backwards).
    void WriteValue(TweenNode& n, int loop, float t);
    // The exact end value of `loop` (a yoyo that ends going back: the start).
    void ApplyExact(TweenNode& n, int loop);
    // Back to its first loop's start value (a sequence: its whole timeline).
    void RewindNode(TweenNode& n);

private:
    void Advance(TweenNode& n, float dt);
    void ApplyEased(TweenNode& n, int loop, float eased);

    TweenLanes& lanes_;
    TweenControl& control_;
    SequenceTimeline& timeline_;
};

}  // namespace engine
