#pragma once
// Owns every running routine and resumes each at the frame phase it waits for.
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/SlotPool.h"

namespace engine {

class RoutineScheduler {
public:
    RoutineScheduler() = default;
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs the routine up to its first wait; an empty handle when it finished at once.
    RoutineHandle Start(Routine routine, ObjectId owner);
    void Stop(RoutineHandle handle);
    void StopAllOf(ObjectId owner);
    void StopAll();
    bool IsRunning(RoutineHandle handle) const;
    size_t RunningCount() const { return pool_.LiveCount(); }

    // Frame phases. `frame` is the frame number, times in seconds.
    void ResumeFixedStep();
    void ResumeTimed(uint64_t frame, double scaledTime, double realTime);
    void ResumeEndOfFrame();

    // Called by the awaited wait, from inside the suspending routine.
    void SetWait(uint32_t slot, const WaitBase& wait);
    void SetClock(uint64_t frame, double scaledTime, double realTime) {
        frame_ = frame;
        scaledTime_ = scaledTime;
        realTime_ = realTime;
    }

private:
    struct Slot {
        Routine::Handle handle;
        ObjectId owner;
        WaitKind wait = WaitKind::None;
        double wakeAt = 0;
        const std::function<bool()>* predicate = nullptr;
        uint64_t waitFrame = 0;
        uint64_t waitSeq = 0;
        bool resuming = false;
        bool stopRequested = false;
    };

    void Resume(uint32_t slot);
    void Free(uint32_t slot);
    bool Live(uint32_t slot) const { return pool_.IsLive(slot); }
    template <class Pred>
    void ResumeWhere(Pred pred);

    SlotPool pool_{1};                 // slot 0 is the null handle
    std::vector<Slot> slots_{Slot{}};  // by pool slot
    std::vector<uint32_t> order_;      // live slots in start order
    std::vector<uint32_t> scratch_;
    uint64_t seq_ = 0;
    uint64_t frame_ = 0;
    double scaledTime_ = 0;
    double realTime_ = 0;
};

}  // namespace engine
