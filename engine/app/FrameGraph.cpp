/*
 * Plots recent frame times as a bar strip drawn over the frame. Each call of the overlay pass
 * measures the time since the previous call, stores it in a ring of kBars values and redraws the
 * strip from that ring.
 */
#include "engine/app/FrameGraph.h"

#include <algorithm>
#include <cmath>

namespace engine {

FrameGraph::FrameGraph() {
    // The pass captures this, so the object must stay at its address until the destructor removes
    // the pass. The first call has no earlier time to subtract and only starts the clock.
    pass_ = FrameBuilder::AddOverlayPass(5000, [this](DrawList& list) {
        const auto now = std::chrono::steady_clock::now();
        if (timing_) Push(std::chrono::duration<float, std::milli>(now - last_).count());
        last_ = now;
        timing_ = true;
        Draw(list);
    });
}

FrameGraph::~FrameGraph() {
    FrameBuilder::RemoveOverlayPass(pass_);
}

void FrameGraph::Push(float ms) {
    ms_[next_] = std::isfinite(ms) && ms > 0 ? ms : 0.0f;
    next_ = (next_ + 1) % kBars;
    count_ = std::min(count_ + 1, kBars);
}

namespace {
// Index of the k-th newest of `count` values in a ring whose next write is at `next`.
size_t Newest(size_t next, size_t k, size_t size) {
    // Adding size first keeps the unsigned sum from wrapping, given k < size. With next 2, size 5
    // and k 3 it gives 8 % 5 = 3.
    return (next + size - 1 - k) % size;
}
}  // namespace

float FrameGraph::WorstOfLastSecond() const {
    float worst = 0, total = 0;
    // The total is tested before adding, so the frame that crosses the second still counts: of
    // 600, 500 and 300 ms, newest first, the first two are compared.
    for (size_t k = 0; k < count_ && total < 1000.0f; ++k) {
        const float ms = ms_[Newest(next_, k, kBars)];
        worst = std::max(worst, ms);
        total += ms;
    }
    return worst;
}

void FrameGraph::Draw(DrawList& list) const {
    if (list.width <= 0 || list.height <= 0) return;
    const float w = 0.40f * static_cast<float>(list.width);
    const float h = 0.06f * static_cast<float>(list.height);
    const Vector2 origin(0.02f * static_cast<float>(list.width),
                         0.80f * static_cast<float>(list.height));
    auto quad = [&](Vector2 a, Vector2 b, Color c) {
        list.overlay.push_back({origin + a, origin + b, {0, 0, 1, 1}, c, textures::kWhite});
    };
    quad({0, 0}, {w, h}, {0, 0, 0, 0.55f});
    // Newest on the right; the worst of the last second is the first such bar from the right.
    const float bar = w / static_cast<float>(kBars);
    const float worst = WorstOfLastSecond();
    float total = 0;
    bool marked = false;
    for (size_t k = 0; k < count_; ++k) {
        const float ms = ms_[Newest(next_, k, kBars)];
        const bool inSecond = total < 1000.0f;
        total += ms;
        // Exact equality works because worst is a copy of one of these stored values. On a tie
        // only the newest bar turns red.
        const bool red = inSecond && !marked && ms == worst && worst > 0;
        marked = marked || red;
        const float x = w - bar * static_cast<float>(k + 1);
        const float top = h * std::min(ms / kTopMs, 1.0f);
        quad({x, 0}, {x + std::max(0.75f * bar, 1.0f), std::max(top, 1.0f)}, red ? kWorst : kBar);
    }
    const float budget = h * kBudgetMs / kTopMs;
    quad({0, budget}, {w, budget + std::max(1.0f, 0.02f * h)}, {1, 1, 1, 0.6f});
}

}  // namespace engine
