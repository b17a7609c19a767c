#pragma once
// The game's door to saved progress: static reads and writes on the store the
// app installed. Main thread only, like every save access of the game.
//
// A write goes to the store at once. One the store refuses (a full disk,
// another program holding the file) is kept here, read back as if saved, and
// written again: a few times with a short back-off, then every few seconds and
// with every later write. Everything kept waits in one batch, so what reaches
// the file is always whole actions. While the quick retries are spent and
// something is still unsaved, GaveUp() is true and the player sees a notice.
#include <cstdint>
#include <functional>
#include <string_view>

namespace engine {
class KeyValueStore;
class Runtime;
}  // namespace engine

namespace game {

class PlayerPrefs {
public:
    // Not owned; must outlive its use. Null brings back the built-in memory
    // store (what tests and a run without a save file use). Anything still
    // unsaved for the old store is dropped, with an error line.
    static void SetStore(engine::KeyValueStore* store);
    static engine::KeyValueStore& Store();

    // Reads see every value the game has set, saved or not yet.
    static bool HasKey(std::string_view key);
    // The value, or `fallback` when absent or of another kind (logged).
    static std::int32_t GetInt(std::string_view key, std::int32_t fallback = 0);
    static float GetFloat(std::string_view key, float fallback = 0.0f);
    static bool GetBool(std::string_view key, bool fallback = false);

    static void SetInt(std::string_view key, std::int32_t value);
    static void SetFloat(std::string_view key, float value);
    static void SetBool(std::string_view key, bool value);

    // Every set made while `action` runs reaches the store in one batch when the
    // outermost of nested batches ends: a player action is saved whole or not at all.
    template <class F>
    static void InOneBatch(F&& action) {
        BeginBatch();
        action();
        EndBatch();
    }

    // Something set is not in the store yet.
    static bool Unsaved();
    // The quick retries are spent and something is still unsaved.
    static bool GaveUp();
    // Writes the waiting values when their next attempt is due. Cheap when
    // nothing waits; one store commit at most (never a wait inside it).
    static void RetryDue();
    // At exit: a last few attempts, a short pause between them. True when
    // nothing is left unsaved.
    static bool FlushAtExit();

    // Seconds for the back-off; the steady clock unless a test sets one (null: back).
    static void SetClock(std::function<double()> clock);

    static constexpr int kQuickRetries = 5;
    static constexpr double kFirstBackOff = 0.05;  // doubled after each failure
    static constexpr double kSlowRetry = 2.0;      // once the quick ones are spent

private:
    static void BeginBatch();
    static void EndBatch();
};

// Runs PlayerPrefs::RetryDue at the end of every frame of a runtime while it lives.
class SaveRetries {
public:
    explicit SaveRetries(engine::Runtime& runtime);
    ~SaveRetries();
    SaveRetries(const SaveRetries&) = delete;
    SaveRetries& operator=(const SaveRetries&) = delete;

private:
    engine::Runtime& runtime_;
    int hook_ = 0;
};

}  // namespace game
