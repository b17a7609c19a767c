#pragma once
// The game's door to saved progress: static reads and writes on the store the
// app installed. Main thread only, like every save access of the game.
#include <cstdint>
#include <string_view>

namespace engine {
class KeyValueStore;
}

namespace game {

class PlayerPrefs {
public:
    // Not owned; must outlive its use. Null brings back the built-in memory
    // store (what tests and a run without a save file use).
    static void SetStore(engine::KeyValueStore* store);
    static engine::KeyValueStore& Store();

    static bool HasKey(std::string_view key);
    // The stored value, or `fallback` when absent or stored under another kind.
    static std::int32_t GetInt(std::string_view key, std::int32_t fallback = 0);
    static float GetFloat(std::string_view key, float fallback = 0.0f);
    static bool GetBool(std::string_view key, bool fallback = false);
    // False when the store refused the write (already logged by the store).
    static bool SetInt(std::string_view key, std::int32_t value);
    static bool SetFloat(std::string_view key, float value);
    static bool SetBool(std::string_view key, bool value);
};

}  // namespace game
