/*
 * Runs coroutines from their first step to their end, one slot for each. Start hands the coroutine
 * to a slot and resumes it at once; a co_await then reaches SetWait, which records what the slot
 * waits for, and the three phase calls resume the slots whose wait has come due. Free destroys a
 * coroutine, but one that stops itself is only marked, and is freed when Resume gets control back.
 * Routine bodies may start or stop others, so the slot vector can move and entries can die in the
 * middle of a walk.
 */
#include "engine/core/RoutineScheduler.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "engine/core/Log.h"

namespace engine {

// Returning normally takes the coroutine to its final suspend point, where done() is true and
// Resume frees it, so the exception does not travel on into the frame loop.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("Routine stopped by an exception: ") + e.what());
    } catch (...) {
        Log::Error("Routine stopped by an unknown exception");
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

void WaitBase::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    assert(p.scheduler && "co_await on a routine that was never started with StartRoutine");
    p.scheduler->SetWait(p.slot, *this);
}

RoutineScheduler::~RoutineScheduler() {
    StopAll();
}

RoutineHandle RoutineScheduler::Start(Routine routine, ObjectId owner) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    const SlotId id = pool_.Acquire();
    const uint32_t index = id.index;
    if (index >= slots_.size()) slots_.resize(index + 1);
    Slot& s = slots_[index];
    s.handle = h;
    s.owner = owner;
    s.wait = WaitKind::None;
    s.stopRequested = false;
    // Set before the first resume, because await_suspend reads both from the promise.
    h.promise().scheduler = this;
    h.promise().slot = index;
    order_.push_back(index);
    RoutineHandle handle{index, id.generation};
    Resume(index);
    return IsRunning(handle) ? handle : RoutineHandle{};
}

void RoutineScheduler::SetWait(uint32_t slot, const WaitBase& wait) {
    Slot& s = slots_[slot];
    s.wait = wait.kind;
    s.waitFrame = frame_;
    s.waitSeq = seq_;
    s.predicate = wait.predicate;
    if (wait.kind == WaitKind::Seconds) s.wakeAt = scaledTime_ + wait.seconds;
    if (wait.kind == WaitKind::RealSeconds) s.wakeAt = realTime_ + wait.seconds;
}

void RoutineScheduler::Resume(uint32_t index) {
    Slot& s = slots_[index];
    s.resuming = true;
    s.wait = WaitKind::None;
    Routine::Handle h = s.handle;
    h.resume();
    // The routine may have started others, so the slot vector may have moved.
    Slot& after = slots_[index];
    after.resuming = false;
    if (h.done() || after.stopRequested) Free(index);
}

void RoutineScheduler::Free(uint32_t index) {
    Slot& s = slots_[index];
    if (!Live(index)) return;
    if (s.resuming) {  // stopped from inside itself: free once it suspends
        s.stopRequested = true;
        return;
    }
    Routine::Handle h = s.handle;
    s.handle = {};
    s.predicate = nullptr;
    // Released before destroy, so a destructor in the coroutine that stops this same routine finds
    // its handle no longer running.
    pool_.Release(index);
    if (h) h.destroy();  // may run destructors that stop other routines
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    if (IsRunning(handle)) Free(handle.index);
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    return pool_.Alive(handle.index, handle.generation) && !slots_[handle.index].stopRequested;
}

void RoutineScheduler::StopAllOf(ObjectId owner) {
    for (uint32_t index : order_) {
        Slot& s = slots_[index];
        if (Live(index) && s.owner == owner) Free(index);
    }
}

void RoutineScheduler::StopAll() {
    for (uint32_t index = 1; index < slots_.size(); ++index)
        if (Live(index)) {
            // Clearing the flag makes Free destroy instead of postpone, so StopAll must be called
            // from outside any routine: a coroutine may be destroyed only while suspended.
            slots_[index].resuming = false;
            Free(index);
        }
    order_.clear();
}

template <class Pred>
void RoutineScheduler::ResumeWhere(Pred pred) {
    uint64_t snapshot = ++seq_;
    // Work on a copy: routines started or stopped meanwhile must not disturb the walk.
    scratch_.assign(order_.begin(), order_.end());
    std::vector<uint32_t> work;
    work.swap(scratch_);
    for (uint32_t index : work) {
        Slot& s = slots_[index];
        // A wait recorded during this walk has a waitSeq of at least snapshot and sits out until a
        // later walk. This matters when a slot freed during the walk is taken by a new routine
        // before its index comes up.
        if (!Live(index) || s.resuming || s.stopRequested || s.waitSeq >= snapshot) continue;
        if (!pred(s)) continue;
        // An empty owner id means no owner, and such a routine runs on; a real owner that is gone
        // ends it.
        if (!Object::Resolve(s.owner) && s.owner) {
            Free(index);
            continue;
        }
        Resume(index);
    }
    work.swap(scratch_);
    // Drop freed slots from the start order.
    std::erase_if(order_, [this](uint32_t i) { return !Live(i); });
}

void RoutineScheduler::ResumeFixedStep() {
    ResumeWhere([](const Slot& s) { return s.wait == WaitKind::FixedStep; });
}

void RoutineScheduler::ResumeTimed(uint64_t frame, double scaledTime, double realTime) {
    SetClock(frame, scaledTime, realTime);
    ResumeWhere([this](const Slot& s) {
        // These waits reach into a later frame at the least: NextFrame recorded in frame 5 is due
        // in frame 6, and so is Seconds(0).
        if (s.waitFrame >= frame_) return false;
        switch (s.wait) {
            case WaitKind::NextFrame:
                return true;
            case WaitKind::Seconds:
                return scaledTime_ >= s.wakeAt;
            case WaitKind::RealSeconds:
                return realTime_ >= s.wakeAt;
            case WaitKind::Until:
                return s.predicate && (*s.predicate)();
            default:
                return false;
        }
    });
}

void RoutineScheduler::ResumeEndOfFrame() {
    ResumeWhere([](const Slot& s) { return s.wait == WaitKind::EndOfFrame; });
}

}  // namespace engine
