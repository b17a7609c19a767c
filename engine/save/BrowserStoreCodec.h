#pragma once
// How the browser save writes one value into a localStorage entry: the key
// "stampede:NAME" holds the kind and the value as text ("i:42", "f:0.5",
// "b:1"). Plain C++ so the native tests and the fuzzer check it too.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/save/KeyValueStore.h"

namespace engine::browser_store {

// Every entry of ours starts with this; other entries of the page are left alone.
inline constexpr std::string_view kKeyPrefix = "stampede:";
// A batch of several keys is first written here whole, in one entry, so a page
// closed half-way through its entries finishes it at the next load. Outside the
// prefix, so it is never taken for a save key. Absent when no batch is open.
inline constexpr std::string_view kBatchKey = "stampede~batch";

std::string StorageKey(std::string_view key);
// The save key of a storage key, or nothing when the entry is not ours.
std::optional<std::string_view> SaveKey(std::string_view storageKey);

std::string EncodeValue(const SaveValue& value);
// Nothing, with `error` saying why, for any text EncodeValue could not have
// written (an edited or damaged entry). Never throws.
std::optional<SaveValue> DecodeValue(std::string_view text, std::string& error);

// A batch as one text: "<count>\n" then per entry "<key bytes> <value text>\n<key>".
std::string EncodeBatch(std::span<const SaveEntry> entries);
// Nothing, with `error`, for any text EncodeBatch could not have written.
std::optional<std::vector<SaveEntry>> DecodeBatch(std::string_view text, std::string& error);

}  // namespace engine::browser_store
