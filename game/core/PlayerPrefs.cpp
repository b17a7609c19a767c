#include "game/core/PlayerPrefs.h"

#include "engine/save/KeyValueStore.h"
#include "engine/save/MemoryStore.h"

namespace game {

namespace {
engine::KeyValueStore* g_store = nullptr;

engine::KeyValueStore& Fallback() {
    static engine::MemoryStore* store = new engine::MemoryStore();  // lives to the end
    return *store;
}
}  // namespace

void PlayerPrefs::SetStore(engine::KeyValueStore* store) { g_store = store; }
engine::KeyValueStore& PlayerPrefs::Store() { return g_store ? *g_store : Fallback(); }

bool PlayerPrefs::HasKey(std::string_view key) { return Store().HasKey(key); }
std::int32_t PlayerPrefs::GetInt(std::string_view key, std::int32_t fallback) {
    return Store().GetInt(key, fallback);
}
float PlayerPrefs::GetFloat(std::string_view key, float fallback) {
    return Store().GetFloat(key, fallback);
}
bool PlayerPrefs::GetBool(std::string_view key, bool fallback) {
    return Store().GetBool(key, fallback);
}
bool PlayerPrefs::SetInt(std::string_view key, std::int32_t value) {
    return Store().SetInt(key, value);
}
bool PlayerPrefs::SetFloat(std::string_view key, float value) {
    return Store().SetFloat(key, value);
}
bool PlayerPrefs::SetBool(std::string_view key, bool value) { return Store().SetBool(key, value); }

}  // namespace game
