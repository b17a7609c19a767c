#include "engine/save/KeyValueStore.h"

#include <cmath>

#include "engine/core/Log.h"

namespace engine {

const char* KindName(ValueKind kind) {
    switch (kind) {
        case ValueKind::Int: return "int";
        case ValueKind::Float: return "float";
        case ValueKind::Bool: return "bool";
    }
    return "int";
}

std::optional<ValueKind> KindFromName(std::string_view name) {
    if (name == "int") return ValueKind::Int;
    if (name == "float") return ValueKind::Float;
    if (name == "bool") return ValueKind::Bool;
    return std::nullopt;
}

ValueKind KindOf(const SaveValue& value) {
    if (std::holds_alternative<std::int32_t>(value)) return ValueKind::Int;
    if (std::holds_alternative<float>(value)) return ValueKind::Float;
    return ValueKind::Bool;
}

namespace {
template <typename T>
T ReadAs(const std::optional<SaveValue>& stored, T fallback) {
    if (stored && std::holds_alternative<T>(*stored)) return std::get<T>(*stored);
    return fallback;
}
}  // namespace

std::int32_t KeyValueStore::GetInt(std::string_view key, std::int32_t fallback) const {
    return ReadAs(Read(key), fallback);
}

float KeyValueStore::GetFloat(std::string_view key, float fallback) const {
    return ReadAs(Read(key), fallback);
}

bool KeyValueStore::GetBool(std::string_view key, bool fallback) const {
    return ReadAs(Read(key), fallback);
}

bool KeyValueStore::SetFloat(std::string_view key, float value) {
    // SQLite turns NaN into NULL, which the table refuses; refuse it the same way in
    // every backend so tests on the memory store see what the game would see.
    if (std::isnan(value)) {
        Log::Error("save: refused to store NaN under key \"" + std::string(key) + "\"");
        return false;
    }
    return Write(key, value);
}

}  // namespace engine
