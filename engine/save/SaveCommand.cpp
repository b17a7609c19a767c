/*
 * Runs one save subcommand from argument check to exit code. The arguments are checked in full,
 * and a new value parsed, before the store is opened, so a mistyped command neither creates a file
 * nor takes the lock. After that list, get and set each work through the open store and report on
 * out or err.
 */
#include "engine/save/SaveCommand.h"

#include <cerrno>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>

#include "engine/save/SavePath.h"
#include "engine/save/SqliteStore.h"

namespace engine {

namespace {

constexpr const char* kUsage =
    "usage: stampede save list | get KEY | set KEY int|float|bool VALUE [--save PATH]";

std::optional<SaveValue> ParseValue(ValueKind kind, const std::string& text) {
    switch (kind) {
        case ValueKind::Int: {
            std::int32_t v = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            // Both tests are needed: empty text gives an error code, while "12x" parses as 12 and
            // is caught by the leftover "x".
            if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
            return SaveValue(v);
        }
        case ValueKind::Float: {
            // strtof skips leading blanks, and for empty text it would return 0 with end at the
            // end of the text, which the test below would take as valid.
            if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) {
                return std::nullopt;
            }
            char* end = nullptr;
            errno = 0;
            float v = std::strtof(text.c_str(), &end);
            // isfinite turns away "inf" and "nan", which strtof reads without a range error. 1e39
            // is refused through ERANGE.
            if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v)) {
                return std::nullopt;
            }
            return SaveValue(v);
        }
        case ValueKind::Bool:
            if (text == "true" || text == "1") return SaveValue(true);
            if (text == "false" || text == "0") return SaveValue(false);
            return std::nullopt;
    }
    return std::nullopt;
}

// Shortest text that reads back as the same float.
std::string FloatText(float v) {
    char text[32];
    // Stops at the first precision that survives the round trip: 0.1f prints as "0.1" at 6 digits
    // instead of showing its rounding error.
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(v));
        if (std::strtof(text, nullptr) == v) break;
    }
    return text;
}

std::string ValueText(const SaveValue& value) {
    if (const auto* i = std::get_if<std::int32_t>(&value)) return std::to_string(*i);
    if (const auto* f = std::get_if<float>(&value)) return FloatText(*f);
    // These are words ParseValue accepts, so a listed bool can be typed back into set.
    return std::get<bool>(value) ? "true" : "false";
}

int BadArgs(std::ostream& err, const std::string& what) {
    err << "stampede save: " << what << " (" << kUsage << ")\n";
    return 2;
}

}  // namespace

int RunSaveCommand(const std::vector<std::string>& args, const std::string& savePath,
                   std::ostream& out, std::ostream& err) {
    // Has to come before args[0] is read.
    if (args.empty()) return BadArgs(err, "missing subcommand");
    const std::string& command = args[0];
    std::optional<SaveValue> newValue;
    if (command == "list") {
        if (args.size() != 1) return BadArgs(err, "list takes no arguments");
    } else if (command == "get") {
        if (args.size() != 2) return BadArgs(err, "get takes one KEY");
    } else if (command == "set") {
        // The four are "set" itself, KEY, the kind and VALUE.
        if (args.size() != 4) return BadArgs(err, "set takes KEY, a kind and a VALUE");
        std::optional<ValueKind> kind = KindFromName(args[2]);
        if (!kind) return BadArgs(err, "unknown kind \"" + args[2] + "\"");
        newValue = ParseValue(*kind, args[3]);
        if (!newValue) {
            return BadArgs(err, "\"" + args[3] + "\" is not a valid " + args[2] + " value");
        }
    } else {
        return BadArgs(err, "unknown subcommand \"" + command + "\"");
    }

    // DefaultSavePath may come back empty too; Open refuses an empty path with a message.
    std::string path = savePath.empty() ? DefaultSavePath() : savePath;
    // Even list and get take the lock here, and create the folder, file and table when they do not
    // exist yet.
    OpenResult opened = SqliteStore::Open(path);
    // A locked save has no store either, so this test must precede the next one or exit code 3
    // would turn into 1.
    if (opened.status == OpenStatus::Locked) {
        err << opened.message << "\n";
        return 3;
    }
    if (!opened.store) {
        err << opened.message << "\n";
        return 1;
    }
    // opened owns the store and must stay alive while this reference is used; destroying the store
    // closes the database and releases the lock.
    SqliteStore& store = *opened.store;

    if (command == "list") {
        for (const SaveEntry& e : store.Entries()) {
            out << e.key << ' ' << KindName(KindOf(e.value)) << ' ' << ValueText(e.value) << '\n';
        }
        return 0;
    }
    const std::string& key = args[1];
    if (command == "get") {
        // Get gives nothing both for an absent key and for a value that does not fit its kind,
        // hence "no readable value".
        if (std::optional<SaveValue> value = store.Get(key)) {
            out << KindName(KindOf(*value)) << ' ' << ValueText(*value) << '\n';
            return 0;
        }
        err << "stampede save: no readable value under \"" << key << "\"\n";
        return 1;
    }
    bool stored = false;
    // Only set reaches this point, and it has filled newValue above, so the dereference is valid.
    // The kind held by the variant picks the setter.
    if (const auto* i = std::get_if<std::int32_t>(&*newValue)) {
        stored = store.SetInt(key, *i);
    } else if (const auto* f = std::get_if<float>(&*newValue)) {
        stored = store.SetFloat(key, *f);
    } else {
        stored = store.SetBool(key, std::get<bool>(*newValue));
    }
    if (!stored) {
        err << "stampede save: could not store \"" << key << "\"\n";
        return 1;
    }
    return 0;
}

}  // namespace engine
