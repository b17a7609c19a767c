/*
 * Passes a component's requests on to where the work is done: enabling goes to the owning
 * GameObject, which runs the callbacks, and routines go to the current Runtime, filed under this
 * component's id.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

namespace engine {

Component::~Component() = default;

Transform& Component::GetTransform() const {
    return gameObject_->GetTransform();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Not attached yet, so only the flag is kept; ActivateComponent reads it later.
    if (!gameObject_) return;
    if (enabled)
        gameObject_->ActivateComponent(*this);
    else
        gameObject_->DeactivateComponent(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!live_) return {};  // like a disabled behaviour: routines need a live owner
    return Runtime::Current().Routines().Start(std::move(routine), Id());
}

void Component::StopRoutine(RoutineHandle handle) {
    Runtime::Current().Routines().Stop(handle);
}

void Component::StopAllRoutines() {
    Runtime::Current().Routines().StopAllOf(Id());
}

}  // namespace engine
