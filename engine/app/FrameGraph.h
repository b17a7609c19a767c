#pragma once
// A small frame-time graph over the screen (`--fps`): one bar per recent
// frame, a line at the 60 Hz budget, and the worst frame of the last second
// in red. Drawn as plain screen quads by an overlay pass, so any backend
// shows it.
#include <array>
#include <chrono>
#include <cstddef>

#include "engine/render/DrawList.h"

namespace engine {

class FrameGraph {
public:
    static constexpr size_t kBars = 90;
    static constexpr float kBudgetMs = 1000.0f / 60.0f;
    static constexpr float kTopMs = 3 * kBudgetMs;  // a bar this long fills the graph
    static constexpr Color kBar{0.35f, 0.9f, 0.45f, 0.9f};
    static constexpr Color kWorst{1.0f, 0.2f, 0.2f, 1.0f};

    // Draws itself above every other overlay, timing each frame from the
    // last one it drew, until destroyed.
    FrameGraph();
    ~FrameGraph();
    FrameGraph(const FrameGraph&) = delete;
    FrameGraph& operator=(const FrameGraph&) = delete;

    // One frame's length; a negative or non-finite value counts as 0.
    void Push(float ms);
    // The longest of the frames that fill the last second (the newest first).
    float WorstOfLastSecond() const;
    // Appends the graph's quads to `list`, sized to its screen.
    void Draw(DrawList& list) const;

private:
    std::array<float, kBars> ms_{};
    size_t next_ = 0, count_ = 0;
    int pass_ = 0;
    std::chrono::steady_clock::time_point last_{};
    bool timing_ = false;
};

}  // namespace engine
