/*
 * Holds the part of the save store that is the same for every backend. Typed reads pass what the
 * backend's Read returns through ReadAs, which checks the kind and falls back to the caller's
 * default. Typed writes build a batch of one and go through Commit, which checks every value
 * before the backend's Apply sees the batch. SaveBatch keeps one entry per key, which Apply relies
 * on.
 */
#include "engine/save/KeyValueStore.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"

namespace engine {

const char* KindName(ValueKind kind) {
    switch (kind) {
        case ValueKind::Int:
            return "int";
        case ValueKind::Float:
            return "float";
        case ValueKind::Bool:
            return "bool";
    }
    // Reached only by a value outside the three kinds, such as a bad cast. With no default case,
    // compilers can warn when a new kind is not handled above.
    return "int";
}

const char* KindWithArticle(ValueKind kind) {
    switch (kind) {
        case ValueKind::Int:
            return "an int";
        case ValueKind::Float:
            return "a float";
        case ValueKind::Bool:
            return "a bool";
    }
    return "an int";
}

std::optional<ValueKind> KindFromName(std::string_view name) {
    // The match is exact and case-sensitive, so "Int" gives nothing.
    if (name == "int") return ValueKind::Int;
    if (name == "float") return ValueKind::Float;
    if (name == "bool") return ValueKind::Bool;
    return std::nullopt;
}

ValueKind KindOf(const SaveValue& value) {
    if (std::holds_alternative<std::int32_t>(value)) return ValueKind::Int;
    if (std::holds_alternative<float>(value)) return ValueKind::Float;
    // Bool is whatever remains, so a new alternative in SaveValue would be reported as Bool until
    // it is tested for above.
    return ValueKind::Bool;
}

std::string DescribeValue(const SaveValue& value) {
    std::string text = std::string(KindName(KindOf(value))) + " ";
    if (const auto* i = std::get_if<std::int32_t>(&value)) return text + std::to_string(*i);
    if (const auto* f = std::get_if<float>(&value)) {
        char buf[32];
        // %g keeps six significant digits, which is enough for a log line but not for storing:
        // 16777216 shows as 1.67772e+07.
        std::snprintf(buf, sizeof buf, "%g", static_cast<double>(*f));
        return text + buf;
    }
    return text + (std::get<bool>(value) ? "true" : "false");
}

void SaveBatch::Set(std::string_view key, const SaveValue& value) {
    // A linear search keeps keys unique and in the order first set: a=1, b=2, a=3 leaves a=3, b=2.
    for (SaveEntry& e : entries_) {
        if (e.key == key) {
            e.value = value;
            return;
        }
    }
    entries_.push_back({std::string(key), value});
}

void SaveBatch::Merge(const SaveBatch& later) {
    for (const SaveEntry& e : later.entries_) Set(e.key, e.value);
}

const SaveEntry* SaveBatch::Find(std::string_view key) const {
    // The pointer leads into the batch's vector, so adding a new key or clearing the batch can
    // invalidate it.
    for (const SaveEntry& e : entries_)
        if (e.key == key) return &e;
    return nullptr;
}

namespace {

template <typename T>
constexpr ValueKind KindOfType() {
    // Any type other than int32 and float counts as Bool, so this is only right for the
    // alternatives of SaveValue.
    if constexpr (std::is_same_v<T, std::int32_t>)
        return ValueKind::Int;
    else if constexpr (std::is_same_v<T, float>)
        return ValueKind::Float;
    else
        return ValueKind::Bool;
}

template <typename T>
T ReadAs(std::string_view key, const std::optional<SaveValue>& stored, T fallback) {
    // Absent and unreadable values both arrive here as nothing and take the default without a log
    // line.
    if (!stored) return fallback;
    // The kind must match exactly and nothing is converted: an int 1 read as a float gives the
    // fallback, not 1.0.
    if (std::holds_alternative<T>(*stored)) return std::get<T>(*stored);
    // Reading it as zero would let the next write replace the player's value
    // with an invented one; the caller's default at least is a value it chose.
    Log::Error("save: \"" + std::string(key) + "\" holds " + KindWithArticle(KindOf(*stored)) +
               " (" + DescribeValue(*stored) + "), read as " + KindName(KindOfType<T>()) +
               "; using the default " + DescribeValue(SaveValue(fallback)));
    return fallback;
}

}  // namespace

std::int32_t KeyValueStore::GetInt(std::string_view key, std::int32_t fallback) const {
    return ReadAs(key, Read(key), fallback);
}

float KeyValueStore::GetFloat(std::string_view key, float fallback) const {
    return ReadAs(key, Read(key), fallback);
}

bool KeyValueStore::GetBool(std::string_view key, bool fallback) const {
    return ReadAs(key, Read(key), fallback);
}

bool KeyValueStore::Commit(const SaveBatch& batch) {
    // Succeeds without calling Apply, which is promised at least one entry.
    if (batch.Empty()) return true;
    // All entries are checked before any is stored, so a NaN in the last one also keeps the first
    // from being written.
    for (const SaveEntry& e : batch.Entries()) {
        // SQLite turns NaN into NULL, which the table refuses; refuse it the same
        // way in every backend so tests on the memory store see what the game would.
        if (const auto* f = std::get_if<float>(&e.value); f && std::isnan(*f)) {
            Log::Error("save: refused to store NaN under key \"" + e.key + "\"" +
                       (batch.Size() > 1 ? "; nothing of its batch is stored" : ""));
            return false;
        }
    }
    return Apply(batch.Entries());
}

bool KeyValueStore::SetInt(std::string_view key, std::int32_t value) {
    SaveBatch b;
    b.SetInt(key, value);
    return Commit(b);
}

bool KeyValueStore::SetFloat(std::string_view key, float value) {
    SaveBatch b;
    b.SetFloat(key, value);
    return Commit(b);
}

bool KeyValueStore::SetBool(std::string_view key, bool value) {
    SaveBatch b;
    b.SetBool(key, value);
    return Commit(b);
}

}  // namespace engine
