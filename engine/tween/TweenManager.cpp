/*
 * Forwards calls to the parts that do the work and keeps the default ease for itself. A new node
 * comes from the pool, is set up as playing and gets a lane before a handle to it is returned.
 * From then on Update moves it through the lanes, while calls by target go to control_.
 */
#include "engine/tween/TweenManager.h"

#include <cassert>

namespace engine {

TweenManager::TweenManager() = default;

TweenManager::~TweenManager() = default;

TweenManager& TweenManager::Default() {
    // Never destroyed: objects torn down by static destructors may still kill tweens.
    static TweenManager* manager = new TweenManager();
    return *manager;
}

void TweenManager::Update(float scaledDelta, float unscaledDelta) {
    lanes_.Update(scaledDelta, unscaledDelta, playback_);
}

void TweenManager::Reserve(size_t nodes) {
    pool_.Reserve(nodes);
    lanes_.Reserve(nodes);
}

TweenNode& TweenManager::Allocate(TweenKind kind) {
    TweenNode& n = pool_.Acquire();
    n.kind = kind;
    n.state = TweenState::Playing;
    n.ease = kind == TweenKind::Sequence ? Ease::Linear : defaultEase_;
    // Looked up from the ease just chosen, so it must follow that line.
    n.easeParam = Easing::DefaultParam(n.ease);
    lanes_.Add(n);
    return n;
}

Sequence TweenManager::NewSequence() {
    TweenNode& n = Allocate(TweenKind::Sequence);
    return MakeHandle<Sequence>(n);
}

int TweenManager::Kill(const Object* target, bool complete) {
    return control_.KillTarget(target, complete);
}

int TweenManager::Pause(const Object* target) {
    return control_.PauseTarget(target);
}

int TweenManager::Play(const Object* target) {
    return control_.PlayTarget(target);
}

int TweenManager::KillAll() {
    return control_.KillAll();
}

void TweenManager::Reset() {
    // Callbacks run while the lanes are being walked, and releasing nodes there would pull them
    // out from under the loop.
    assert(!lanes_.Walking() && "TweenManager::Reset called from inside a tween callback");
    lanes_.ReleaseAll();
    defaultEase_ = Ease::OutQuad;
}

}  // namespace engine
