/*
 * Cuts each frame into labelled stretches of time and turns the record into trace events.
 * BeginFrame opens a frame, the runtime's stage callback and the caller's own marks close one
 * stretch after another, and EndFrame stamps the end. The stretches of all frames share one flat
 * list, of which a frame keeps only its first index and count. Only end times are stored, so
 * readers walk a frame in order and take each start from the end before it.
 */
#include "engine/app/FrameProfiler.h"

#include <cstdio>
#include <fstream>

namespace engine {

const char* FrameProfiler::Name(Slice slice) {
    switch (slice) {
        case Slice::Input:
            return "input";
        case Slice::Scripts:
            return "routines and scripts";
        case Slice::Physics:
            return "physics";
        case Slice::Tweens:
            return "tweens";
        case Slice::UI:
            return "UI";
        case Slice::DrawList:
            return "draw list";
        case Slice::GpuSubmit:
            return "GPU submit";
        case Slice::Swap:
            return "swap";
    }
    return "?";
}

FrameProfiler::FrameProfiler(Runtime& runtime) : runtime_(runtime), origin_(Clock::now()) {
    runtime_.SetFrameStageObserver(&FrameProfiler::OnStage, this);
    // Room for 4096 frames of ten stretches each, so the lists need not reallocate while frames
    // are being timed; past that they still grow.
    frames_.reserve(4096);
    stretches_.reserve(4096 * 10);
}

FrameProfiler::~FrameProfiler() {
    // The runtime holds a bare pointer to this object, so it must be cleared here, and the runtime
    // has to outlive the profiler.
    runtime_.SetFrameStageObserver(nullptr, nullptr);
}

void FrameProfiler::OnStage(void* self, FrameStage stage) {
    auto* p = static_cast<FrameProfiler*>(self);
    if (!p->inFrame_) return;  // a frame run outside Begin/EndFrame (tests, loaders)
    // Which system each of the runtime's stages stands for in this engine.
    switch (stage) {
        case FrameStage::FixedSteps:
            p->Mark(Slice::Physics);
            break;
        case FrameStage::Input:
            p->Mark(Slice::Input);
            break;
        case FrameStage::Update:
            p->Mark(Slice::Scripts);
            break;
        case FrameStage::AfterUpdate:
            p->Mark(Slice::Tweens);
            break;
        // Scripts are charged from three stages, so one frame can hold several Scripts stretches.
        case FrameStage::LateUpdate:
            p->Mark(Slice::Scripts);
            break;
        case FrameStage::EndOfFrame:
            p->Mark(Slice::Scripts);
            break;
    }
}

// A frame begun again without EndFrame keeps an end of 0, which TraceJson skips.
void FrameProfiler::BeginFrame() {
    Frame f;
    f.startNs = Now();
    f.first = static_cast<uint32_t>(stretches_.size());
    frames_.push_back(f);
    inFrame_ = true;
}

// In a frame begun at 0 ms, marks at 2 ms and 5 ms make stretches of 2 ms and 3 ms.
void FrameProfiler::Mark(Slice slice) {
    if (!inFrame_) return;
    stretches_.push_back({slice, Now()});
    ++frames_.back().count;
}

// Time between the last mark and this call counts in the frame but in no slice.
void FrameProfiler::EndFrame() {
    if (!inFrame_) return;
    frames_.back().endNs = Now();
    inFrame_ = false;
}

// Adds up repeated slices before comparing: Scripts at 2 ms and 3 ms beat Physics at 4 ms. A tie
// goes to the lower enum value, and a frame without marks gives Input.
FrameProfiler::Slice FrameProfiler::WorstSlice(const Frame& f) const {
    int64_t total[kSliceCount] = {};
    int64_t from = f.startNs;
    for (uint32_t i = f.first; i < f.first + f.count; ++i) {
        total[int(stretches_[i].slice)] += stretches_[i].endNs - from;
        from = stretches_[i].endNs;
    }
    int worst = 0;
    for (int s = 1; s < kSliceCount; ++s)
        if (total[s] > total[worst]) worst = s;
    return Slice(worst);
}

namespace {
void Event(std::string& out, const char* name, const char* cat, int64_t fromNs, int64_t toNs,
           long frame) {
    char line[256];
    // Times go out in microseconds, with three decimals to keep the nanoseconds: 1500 ns is 1.500.
    // The opening text in TraceJson is 16 characters, so a longer string already holds an event
    // and needs a comma.
    std::snprintf(line, sizeof line,
                  "%s{\"name\":\"%s\",\"cat\":\"%s\",\"ph\":\"X\",\"pid\":1,\"tid\":1,"
                  "\"ts\":%.3f,\"dur\":%.3f,\"args\":{\"frame\":%ld}}",
                  out.size() > 16 ? ",\n" : "\n", name, cat, double(fromNs) / 1000.0,
                  double(toNs - fromNs) / 1000.0, frame);
    out += line;
}
}  // namespace

std::string FrameProfiler::TraceJson() const {
    std::string out = "{\"traceEvents\":[";
    out +=
        "\n{\"name\":\"thread_name\",\"ph\":\"M\",\"pid\":1,\"tid\":1,"
        "\"args\":{\"name\":\"main\"}}";
    for (size_t n = 0; n < frames_.size(); ++n) {
        const Frame& f = frames_[n];
        if (f.endNs == 0) continue;  // never ended
        Event(out, "frame", "frame", f.startNs, f.endNs, long(n));
        int64_t from = f.startNs;
        for (uint32_t i = f.first; i < f.first + f.count;) {
            // Neighbouring stretches of one kind are one event.
            uint32_t j = i;
            while (j + 1 < f.first + f.count && stretches_[j + 1].slice == stretches_[i].slice) ++j;
            // Scripts stretches ending at 4 ms and 6 ms after a start at 3 ms become one event
            // from 3 to 6.
            Event(out, Name(stretches_[i].slice), "stage", from, stretches_[j].endNs, long(n));
            from = stretches_[j].endNs;
            i = j + 1;
        }
    }
    out += "\n],\"displayTimeUnit\":\"ms\"}\n";
    return out;
}

bool FrameProfiler::WriteTrace(const std::string& path, std::string& error) const {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        error = "cannot write the profile to " + path;
        return false;
    }
    const std::string json = TraceJson();
    file.write(json.data(), static_cast<std::streamsize>(json.size()));
    // Closing flushes the buffered bytes, so the check after it also catches a failure that shows
    // only then.
    file.close();
    if (!file) {
        error = "writing the profile to " + path + " failed";
        return false;
    }
    return true;
}

}  // namespace engine
