/*
 * Keeps the newest values in two batches in front of the store. A set goes to `open` while a batch
 * is being built and to `waiting` otherwise, and Attempt commits `waiting` as a whole. Reads look
 * in the same places from newest to oldest: `open`, `waiting`, then the store. A refusal leaves
 * `waiting` untouched and sets a time for the next try, which RetryDue checks from the frame hook
 * that SaveRetries installs. All of this shares one State without a lock.
 */
#include "game/core/PlayerPrefs.h"

#include <chrono>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/save/KeyValueStore.h"
#include "engine/save/MemoryStore.h"

namespace game {

namespace {

struct State {
    engine::KeyValueStore* store = nullptr;
    // Set but not yet in the store, in the order they were set.
    engine::SaveBatch waiting;
    // The open batch of InOneBatch; joins `waiting` when the outermost ends.
    engine::SaveBatch open;
    // Nesting level of InOneBatch; above 0, sets go to `open` and RetryDue holds back.
    int depth = 0;
    int failures = 0;        // commits refused in a row
    double nextAttempt = 0;  // on the clock, once something waits
    std::function<double()> clock;
};

State& S() {
    static State* state = new State();  // lives to the end, like the fallback store
    return *state;
}

engine::KeyValueStore& Fallback() {
    static engine::MemoryStore* store = new engine::MemoryStore();  // lives to the end
    return *store;
}

double Now() {
    State& s = S();
    if (s.clock) return s.clock();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The newest value the game set under the key, saved or not.
const engine::SaveEntry* Unstored(std::string_view key) {
    // `open` is searched first: while a batch is open no set reaches `waiting` directly, so a key
    // found in both is newer in `open`.
    State& s = S();
    if (const engine::SaveEntry* e = s.open.Find(key)) return e;
    return s.waiting.Find(key);
}

// An unstored value of another kind gives the fallback without asking the store, whose value for
// that key would be older. The kinds must match exactly: an int that waits is not converted for a
// float read.
template <typename T>
T ReadAs(std::string_view key, T fallback,
         T (engine::KeyValueStore::*read)(std::string_view, T) const) {
    if (const engine::SaveEntry* e = Unstored(key)) {
        if (const T* v = std::get_if<T>(&e->value)) return *v;
        engine::Log::Error("save: \"" + std::string(key) + "\" waits to be saved as " +
                           engine::DescribeValue(e->value) +
                           ", read as another kind; using the default " +
                           engine::DescribeValue(engine::SaveValue(fallback)));
        return fallback;
    }
    return (PlayerPrefs::Store().*read)(key, fallback);
}

// One commit of everything waiting; never waits inside the store.
bool Attempt() {
    State& s = S();
    if (s.waiting.Empty()) return true;
    if (PlayerPrefs::Store().Commit(s.waiting)) {
        if (s.failures > 0)
            engine::Log::Info("save: progress saved after " + std::to_string(s.failures) +
                              " refused attempts");
        // Cleared only after the store accepted the batch, so a refused commit loses nothing.
        s.waiting.Clear();
        s.failures = 0;
        return true;
    }
    ++s.failures;
    if (s.failures <= PlayerPrefs::kQuickRetries) {
        // Failures 1 to 5 wait 0.05, 0.1, 0.2, 0.4 and 0.8 seconds; from the sixth on the wait is
        // kSlowRetry. Attempts made by new sets count too, so a burst of writes can use up the
        // quick retries sooner.
        s.nextAttempt =
            Now() + PlayerPrefs::kFirstBackOff * static_cast<double>(1 << (s.failures - 1));
    } else {
        // Equality, not "greater than", gives one error line per run of failures instead of one
        // every slow retry.
        if (s.failures == PlayerPrefs::kQuickRetries + 1)
            engine::Log::Error("save: progress could not be saved after " +
                               std::to_string(s.failures) +
                               " attempts; it is kept in memory and "
                               "tried again every few seconds and with the next change");
        s.nextAttempt = Now() + PlayerPrefs::kSlowRetry;
    }
    return false;
}

void Set(std::string_view key, const engine::SaveValue& value) {
    State& s = S();
    if (s.depth > 0) {
        s.open.Set(key, value);
        return;
    }
    s.waiting.Set(key, value);
    // Tried at once, whatever nextAttempt says, and values refused earlier go along in the same
    // commit.
    Attempt();
}

}  // namespace

void PlayerPrefs::SetStore(engine::KeyValueStore* store) {
    State& s = S();
    if (!s.waiting.Empty() || !s.open.Empty())
        engine::Log::Error("save: " + std::to_string(s.waiting.Size() + s.open.Size()) +
                           " values were never saved before the save store changed");
    s.store = store;
    s.waiting.Clear();
    s.open.Clear();
    // A batch still running loses its hold here: its later sets are written singly, and its
    // EndBatch finds depth 0 and returns.
    s.depth = 0;
    s.failures = 0;
}

engine::KeyValueStore& PlayerPrefs::Store() {
    State& s = S();
    return s.store ? *s.store : Fallback();
}

bool PlayerPrefs::HasKey(std::string_view key) {
    return Unstored(key) || Store().HasKey(key);
}

std::int32_t PlayerPrefs::GetInt(std::string_view key, std::int32_t fallback) {
    return ReadAs<std::int32_t>(key, fallback, &engine::KeyValueStore::GetInt);
}
float PlayerPrefs::GetFloat(std::string_view key, float fallback) {
    return ReadAs<float>(key, fallback, &engine::KeyValueStore::GetFloat);
}
bool PlayerPrefs::GetBool(std::string_view key, bool fallback) {
    return ReadAs<bool>(key, fallback, &engine::KeyValueStore::GetBool);
}

void PlayerPrefs::SetInt(std::string_view key, std::int32_t value) {
    Set(key, value);
}
void PlayerPrefs::SetFloat(std::string_view key, float value) {
    Set(key, value);
}
void PlayerPrefs::SetBool(std::string_view key, bool value) {
    Set(key, value);
}

void PlayerPrefs::BeginBatch() {
    ++S().depth;
}

void PlayerPrefs::EndBatch() {
    State& s = S();
    // The zero test comes first so that an unmatched end cannot push depth below 0. With two
    // nested batches the inner end takes depth from 2 to 1 and returns; the outer one reaches 0
    // and goes on to commit.
    if (s.depth == 0 || --s.depth > 0) return;
    s.waiting.Merge(s.open);
    s.open.Clear();
    Attempt();
}

bool PlayerPrefs::Unsaved() {
    State& s = S();
    return !s.waiting.Empty() || !s.open.Empty();
}

bool PlayerPrefs::GaveUp() {
    State& s = S();
    return !s.waiting.Empty() && s.failures > kQuickRetries;
}

void PlayerPrefs::RetryDue() {
    State& s = S();
    // nextAttempt has meaning only after a refusal, so the emptiness test comes first; it also
    // spares reading the clock on idle frames.
    if (s.waiting.Empty() || s.depth > 0 || Now() < s.nextAttempt) return;
    Attempt();
}

bool PlayerPrefs::FlushAtExit() {
    State& s = S();
    // Ends any batch still open, so the sets it has made so far are written too.
    s.depth = 0;
    s.waiting.Merge(s.open);
    s.open.Clear();
    // Ignores the back-off times. With five attempts and a pause before all but the first, the
    // sleeps add up to 0.4 seconds at most.
    for (int i = 0; i < kQuickRetries && !s.waiting.Empty(); ++i) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Attempt();
    }
    return s.waiting.Empty();
}

void PlayerPrefs::SetClock(std::function<double()> clock) {
    S().clock = std::move(clock);
}

SaveRetries::SaveRetries(engine::Runtime& runtime)
    : runtime_(runtime),
      hook_(runtime.AddHook(engine::Phase::FrameEnd, [] { PlayerPrefs::RetryDue(); })) {}

// The hook is removed through the stored reference, so the runtime must outlive this object.
SaveRetries::~SaveRetries() {
    runtime_.RemoveHook(hook_);
}

}  // namespace game
