/*
 * Turns consent requests into tasks on the scheduler: Update, the two form calls and AnswerForm
 * each post one that works on a shared State. An Update has to succeed before either form call can
 * open a form. Open then keeps the caller's callback, and Resolve records the answer and runs it.
 * One mutex guards the State, and callbacks run after it is released. Queued tasks hold the State
 * by shared pointer, so it can outlive the SDK object.
 */
#include "engine/sdk/SimConsentSdk.h"

#include <fstream>

#include "engine/core/Log.h"

namespace engine {

namespace {
// If the scheduler is already gone, the task is destroyed without running, so the caller's
// callback is never called.
void PostTo(const std::weak_ptr<SimScheduler>& weak, double delay, std::function<void()> task) {
    if (auto sched = weak.lock()) sched->Post(delay, std::move(task));
}
}  // namespace

struct SimConsentSdk::State {
    std::weak_ptr<SimScheduler> scheduler;  // weak: tasks hold this state
    mutable std::mutex mutex;
    SimConsentSettings settings;
    std::string path;
    std::optional<bool> answer;
    ConsentStatus status = ConsentStatus::Unknown;
    // Set by the first successful Update and never cleared; both form calls report an error until
    // then.
    bool refreshed = false;
    bool formShowing = false;
    // Filled by Open and moved out by Resolve, so it matters only while formShowing is true.
    Callback pendingForm;
    int updates = 0;

    // The file holds one line, "consent=1" or "consent=0". Anything else reads
    // as "not asked yet": the player is asked again rather than assumed.
    void LoadAnswer() {
        if (path.empty()) return;
        // A missing file returns without a log line, because a save that was never asked has none;
        // only unexpected content is reported.
        std::ifstream in(path);
        if (!in) return;
        std::string line;
        std::getline(in, line);
        if (line == "consent=1")
            answer = true;
        else if (line == "consent=0")
            answer = false;
        else
            Log::Error("Consent storage " + path + " is unreadable; consent will be asked again.");
    }
    // Ends an open form, both for the timed answer from Open and for AnswerForm. An answer that
    // arrives with no form up is dropped.
    static void Resolve(const std::shared_ptr<State>& s, bool consent) {
        Callback done;
        {
            std::lock_guard lock(s->mutex);
            if (!s->formShowing) return;
            s->formShowing = false;
            s->answer = consent;
            s->status = ConsentStatus::Obtained;
            s->SaveAnswer();
            done = std::move(s->pendingForm);
        }
        // Runs outside the lock because the callback may call back into this class, and the mutex
        // is not recursive.
        if (done) done(std::nullopt);
    }
    // Under the lock: the form goes up, and the simulated player answers
    // after reading it for a moment (unless told to wait).
    static void Open(const std::shared_ptr<State>& s, Callback cb) {
        s->formShowing = true;
        s->pendingForm = std::move(cb);
        // Copied at opening, so a later SetSettings does not change the answer to this form. With
        // latency 0.5, a form requested at 0 opens at 0.5 and is answered at 1.0.
        const auto answer = s->settings.answer;
        if (answer != SimConsentSettings::Answer::Wait)
            PostTo(s->scheduler, s->settings.latency, [s, answer] {
                State::Resolve(s, answer == SimConsentSettings::Answer::Accept);
            });
    }
    // Takes no lock itself; Resolve calls it with the lock held. With an empty path the answer
    // lives in memory only.
    void SaveAnswer() {
        if (path.empty() || !answer) return;
        std::ofstream out(path, std::ios::trunc);
        out << (*answer ? "consent=1" : "consent=0") << '\n';
        if (!out) Log::Error("Could not store the consent answer in " + path + ".");
    }
};

SimConsentSdk::SimConsentSdk(std::shared_ptr<SimScheduler> scheduler, SimConsentSettings settings,
                             std::string storagePath)
    : scheduler_(std::move(scheduler)), state_(std::make_shared<State>()) {
    state_->scheduler = scheduler_;
    state_->settings = settings;
    state_->path = std::move(storagePath);
    // No lock is needed, as no task has the state yet. This sets the answer only: Status() stays
    // Unknown until an Update succeeds.
    state_->LoadAnswer();
}

void SimConsentSdk::Update(const ConsentRequestParameters&, Callback onUpdated) {
    auto s = state_;
    double latency;
    {
        std::lock_guard lock(s->mutex);
        ++s->updates;
        // The latency is fixed at the call, but failure and formRequired are read when the task
        // runs, so a SetSettings in between still changes the outcome.
        latency = s->settings.latency;
    }
    PostTo(s->scheduler, latency, [s, cb = std::move(onUpdated)] {
        std::optional<FormError> error;
        {
            std::lock_guard lock(s->mutex);
            if (s->settings.failure == SimConsentSettings::Failure::Refresh) {
                // A failed refresh leaves refreshed and status alone, so an earlier success still
                // counts.
                error = FormError{2, "Simulated failure to refresh the consent information."};
            } else {
                s->refreshed = true;
                // A stored answer is tested first and wins over formRequired.
                s->status = s->answer                  ? ConsentStatus::Obtained
                            : s->settings.formRequired ? ConsentStatus::Required
                                                       : ConsentStatus::NotRequired;
            }
        }
        if (cb) cb(error);
    });
}

void SimConsentSdk::LoadAndShowConsentFormIfRequired(Callback onDismissed) {
    auto s = state_;
    double latency;
    {
        std::lock_guard lock(s->mutex);
        latency = s->settings.latency;
    }
    PostTo(s->scheduler, latency, [s, cb = std::move(onDismissed)]() mutable {
        std::optional<FormError> error;
        {
            std::lock_guard lock(s->mutex);
            // The order matters: a form that is not required succeeds before the failure setting
            // is looked at, so consentfail=2 with a stored answer reports no error.
            if (!s->refreshed) {
                error = FormError{1, "Consent information has not been refreshed yet."};
            } else if (s->status != ConsentStatus::Required) {
                // nothing to show: the callback says the form is done
            } else if (s->settings.failure == SimConsentSettings::Failure::Form) {
                error = FormError{3, "Simulated failure to load the consent form."};
            } else if (s->formShowing) {
                error = FormError{4, "The consent form is already showing."};
            } else {
                // The form now owns cb; returning here keeps it from running before the player has
                // answered.
                State::Open(s, std::move(cb));
                return;
            }
        }
        if (cb) cb(error);
    });
}

bool SimConsentSdk::PrivacyOptionsRequired() const {
    std::lock_guard lock(state_->mutex);
    return state_->refreshed && state_->settings.formRequired;
}

void SimConsentSdk::ShowPrivacyOptionsForm(Callback onDismissed) {
    auto s = state_;
    double latency;
    {
        std::lock_guard lock(s->mutex);
        latency = s->settings.latency;
    }
    PostTo(s->scheduler, latency, [s, cb = std::move(onDismissed)]() mutable {
        std::optional<FormError> error;
        {
            std::lock_guard lock(s->mutex);
            // Tests formRequired rather than the status, so the form can open again after an
            // answer is stored and the player can change it.
            if (!s->refreshed || !s->settings.formRequired) {
                error = FormError{5, "No privacy options apply here."};
            } else if (s->settings.failure == SimConsentSettings::Failure::Form) {
                error = FormError{3, "Simulated failure to load the consent form."};
            } else if (s->formShowing) {
                error = FormError{4, "The consent form is already showing."};
            } else {
                State::Open(s, std::move(cb));
                return;
            }
        }
        if (cb) cb(error);
    });
}

void SimConsentSdk::AnswerForm(bool consent) {
    auto s = state_;
    // Posted even with zero delay, so the form's callback runs as a scheduler task and not inside
    // this call.
    PostTo(s->scheduler, 0, [s, consent] { State::Resolve(s, consent); });
}

ConsentStatus SimConsentSdk::Status() const {
    std::lock_guard lock(state_->mutex);
    return state_->status;
}

void SimConsentSdk::SetSettings(const SimConsentSettings& settings) {
    std::lock_guard lock(state_->mutex);
    state_->settings = settings;
}

bool SimConsentSdk::FormShowing() const {
    std::lock_guard lock(state_->mutex);
    return state_->formShowing;
}

std::optional<bool> SimConsentSdk::StoredAnswer() const {
    std::lock_guard lock(state_->mutex);
    return state_->answer;
}

int SimConsentSdk::UpdateCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->updates;
}

}  // namespace engine
