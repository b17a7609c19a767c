#pragma once
// Times each frame's stretches (input, routines and scripts, physics, tweens,
// UI, draw list, GPU submit, swap) and writes them as trace events in the
// JSON form that chrome://tracing and Perfetto open as they are.
//
// The runtime reports its own stages; the app's loop marks the rest with
// Mark() in frame order. Each mark ends the stretch begun by the one before.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"

namespace engine {

class FrameProfiler {
public:
    enum class Slice : uint8_t { Input, Scripts, Physics, Tweens, UI, DrawList, GpuSubmit, Swap };
    static constexpr int kSliceCount = 8;
    static const char* Name(Slice slice);

    // Listens to the runtime's stages until destroyed.
    explicit FrameProfiler(Runtime& runtime);
    ~FrameProfiler();
    FrameProfiler(const FrameProfiler&) = delete;
    FrameProfiler& operator=(const FrameProfiler&) = delete;

    void BeginFrame();
    // Ends the stretch since the last mark (or the frame's start) as `slice`.
    void Mark(Slice slice);
    void EndFrame();

    struct Stretch {
        Slice slice;
        int64_t endNs;  // since the profiler was made
    };
    struct Frame {
        int64_t startNs = 0;
        int64_t endNs = 0;
        uint32_t first = 0, count = 0;  // into the stretch list
    };
    const std::vector<Frame>& Frames() const { return frames_; }
    // The frame's longest stretch.
    Slice WorstSlice(const Frame& frame) const;

    // The whole trace; a repeated stretch within a frame (scripts run in
    // several stages) becomes one event per run of it.
    std::string TraceJson() const;
    // False with `error` set when the file cannot be written.
    bool WriteTrace(const std::string& path, std::string& error) const;

private:
    static void OnStage(void* self, FrameStage stage);
    int64_t Now() const {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - origin_).count();
    }
    using Clock = std::chrono::steady_clock;
    Runtime& runtime_;
    Clock::time_point origin_;
    std::vector<Frame> frames_;
    std::vector<Stretch> stretches_;
    bool inFrame_ = false;
};

}  // namespace engine
