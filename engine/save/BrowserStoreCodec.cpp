/*
 * Turns typed values and whole batches into text and back, keeping no state between calls. A value
 * becomes a one-letter tag, a colon and its text; decoding picks a parser by the tag and insists
 * that the parser uses up the whole body. A batch wraps the same value texts with a count and key
 * lengths, so each encoder and its decoder must change together. Decoders report bad text through
 * an empty result and `error`, and leave logging to the caller.
 */
#include "engine/save/BrowserStoreCodec.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace engine::browser_store {

std::string StorageKey(std::string_view key) {
    std::string out(kKeyPrefix);
    out += key;
    return out;
}

std::optional<std::string_view> SaveKey(std::string_view storageKey) {
    // substr clamps to the text's length, so a key shorter than the prefix just compares unequal.
    if (storageKey.substr(0, kKeyPrefix.size()) != kKeyPrefix) return std::nullopt;
    // The view points into the caller's characters and is valid only as long as they are.
    return storageKey.substr(kKeyPrefix.size());
}

namespace {

// Shortest text that reads back as the same float.
std::string FloatText(float v) {
    char text[32];
    // Nine significant digits are enough for any finite float, so the last pass needs no check of
    // its own. 0.5 stops at six digits, while 16777216 needs eight: six give 1.67772e+07, which
    // reads back as 16777200.
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(v));
        if (std::strtof(text, nullptr) == v) break;
    }
    return text;
}

std::optional<SaveValue> DecodeInt(std::string_view body, std::string& error) {
    std::int32_t v = 0;
    auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
    // Tested before the general failure so that 2147483648, which is all digits but one past the
    // largest value, gets its own message.
    if (ec == std::errc::result_out_of_range) {
        error = "integer out of range";
        return std::nullopt;
    }
    // from_chars stops at the first character it cannot use, so "12x" parses as 12 and only the
    // end pointer shows the rest.
    if (ec != std::errc() || end != body.data() + body.size() || body.empty()) {
        error = "not an integer";
        return std::nullopt;
    }
    return SaveValue(v);
}

std::optional<SaveValue> DecodeFloat(std::string_view body, std::string& error) {
    // strtof would skip leading blanks and read NaN and hex forms; none of those
    // are ever written, so they mark an edited entry.
    auto plain = [](char c) {
        // The letters i, n and f are let in for "inf" and "-inf", which is how %g prints the
        // infinities.
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E' ||
               c == 'i' || c == 'n' || c == 'f';
    };
    // FloatText builds its text in 32 bytes including the terminator, so anything above 31
    // characters did not come from it.
    if (body.empty() || body.size() > 31) {
        error = "not a number";
        return std::nullopt;
    }
    for (char c : body) {
        if (!plain(c)) {
            error = "not a number";
            return std::nullopt;
        }
    }
    std::string text(body);  // strtof needs the terminator
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it on success, so an old ERANGE would
    // be mistaken for a new one.
    errno = 0;
    float v = std::strtof(text.c_str(), &end);
    if (end != text.c_str() + text.size() || std::isnan(v)) {
        error = "not a number";
        return std::nullopt;
    }
    // Out of float range reads as infinity; only "inf" itself may mean that.
    if (errno == ERANGE && std::isinf(v)) {
        error = "number out of float range";
        return std::nullopt;
    }
    // Very small values may also set ERANGE, but they are not infinite and so are accepted here;
    // FloatText can write them.
    return SaveValue(v);
}

}  // namespace

std::string EncodeValue(const SaveValue& value) {
    if (const auto* i = std::get_if<std::int32_t>(&value)) return "i:" + std::to_string(*i);
    if (const auto* f = std::get_if<float>(&value)) return "f:" + FloatText(*f);
    // The variant has three kinds and the other two have returned, so std::get cannot throw for a
    // value that holds one.
    return std::get<bool>(value) ? "b:1" : "b:0";
}

std::optional<SaveValue> DecodeValue(std::string_view text, std::string& error) {
    // A bare "i:" passes this test with an empty body, which the parser for its kind then refuses.
    if (text.size() < 2 || text[1] != ':') {
        error = "no kind tag";
        return std::nullopt;
    }
    std::string_view body = text.substr(2);
    switch (text[0]) {
        case 'i':
            return DecodeInt(body, error);
        case 'f':
            return DecodeFloat(body, error);
        case 'b':
            if (body == "1") return SaveValue(true);
            if (body == "0") return SaveValue(false);
            error = "not 0 or 1";
            return std::nullopt;
        default:
            error = "unknown kind tag";
            return std::nullopt;
    }
}

std::string EncodeBatch(std::span<const SaveEntry> entries) {
    // A batch with just int 42 under "coins" becomes "1\n5 i:42\ncoins". The key comes last and is
    // measured in bytes, so it may contain spaces or newlines; value texts contain neither.
    std::string out = std::to_string(entries.size()) + "\n";
    for (const SaveEntry& e : entries)
        out += std::to_string(e.key.size()) + " " + EncodeValue(e.value) + "\n" + e.key;
    return out;
}

std::optional<std::vector<SaveEntry>> DecodeBatch(std::string_view text, std::string& error) {
    // Reads the digits before `end` and steps past it. On failure `rest` is unchanged, and a minus
    // sign fails because the target is unsigned.
    auto number = [&](std::string_view& rest, char end, size_t& out) {
        size_t stop = rest.find(end);
        if (stop == std::string_view::npos || stop == 0) return false;
        auto [p, ec] = std::from_chars(rest.data(), rest.data() + stop, out);
        if (ec != std::errc() || p != rest.data() + stop) return false;
        rest.remove_prefix(stop + 1);
        return true;
    };
    std::string_view rest = text;
    size_t count = 0;
    // Each entry takes at least four bytes, which bounds what a damaged count can ask for.
    if (!number(rest, '\n', count) || count > rest.size() / 4) {
        error = "no entry count";
        return std::nullopt;
    }
    std::vector<SaveEntry> entries;
    entries.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        size_t keyBytes = 0;
        if (!number(rest, ' ', keyBytes)) {
            error = "entry " + std::to_string(i + 1) + " has no key length";
            return std::nullopt;
        }
        size_t lineEnd = rest.find('\n');
        if (lineEnd == std::string_view::npos) {
            error = "entry " + std::to_string(i + 1) + " has no value";
            return std::nullopt;
        }
        // The search for the newline starts at the value text, so a newline inside this entry's
        // key, which follows, cannot end the value early.
        std::optional<SaveValue> value = DecodeValue(rest.substr(0, lineEnd), error);
        if (!value) {
            error = "entry " + std::to_string(i + 1) + ": " + error;
            return std::nullopt;
        }
        rest.remove_prefix(lineEnd + 1);
        // Must come before the cut: substr would quietly return a shorter key, and remove_prefix
        // may not go past the end.
        if (keyBytes > rest.size()) {
            error = "entry " + std::to_string(i + 1) + " is cut short";
            return std::nullopt;
        }
        entries.push_back({std::string(rest.substr(0, keyBytes)), *value});
        rest.remove_prefix(keyBytes);
    }
    if (!rest.empty()) {
        error = "bytes after the last entry";
        return std::nullopt;
    }
    return entries;
}

}  // namespace engine::browser_store
