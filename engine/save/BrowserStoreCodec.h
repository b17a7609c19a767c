#pragma once
// How the browser save writes one value into a localStorage entry: the key
// "stampede:NAME" holds the kind and the value as text ("i:42", "f:0.5",
// "b:1"). Plain C++ so the native tests and the fuzzer check it too.
#include <optional>
#include <string>
#include <string_view>

#include "engine/save/KeyValueStore.h"

namespace engine::browser_store {

// Every entry of ours starts with this; other entries of the page are left alone.
inline constexpr std::string_view kKeyPrefix = "stampede:";

std::string StorageKey(std::string_view key);
// The save key of a storage key, or nothing when the entry is not ours.
std::optional<std::string_view> SaveKey(std::string_view storageKey);

std::string EncodeValue(const SaveValue& value);
// Nothing, with `error` saying why, for any text EncodeValue could not have
// written (an edited or damaged entry). Never throws.
std::optional<SaveValue> DecodeValue(std::string_view text, std::string& error);

}  // namespace engine::browser_store
