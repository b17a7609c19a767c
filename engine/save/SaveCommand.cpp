/*
 * Runs the list, get and set commands on a save file and returns an exit code: 0 for success, 1
 * for failure, 2 for bad arguments, 3 for a locked save. The arguments are checked in full,
 * including the new value and the game's rule for its key, before a store is opened, so a mistyped
 * command does not touch the save. Then list and get use a store opened for reading, while set
 * opens it for writing and commits a batch of one.
 */
#include "engine/save/SaveCommand.h"

#include <cctype>
#include <cerrno>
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
    "usage: stampede save list | get KEY | set KEY int|float|bool VALUE [--force] [--save PATH]";

std::optional<SaveValue> ParseValue(ValueKind kind, const std::string& text) {
    switch (kind) {
        case ValueKind::Int: {
            std::int32_t v = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            // The whole text must be one number: "12x" leaves characters over, while an empty text
            // and 2147483648 are reported through ec.
            if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
            return SaveValue(v);
        }
        case ValueKind::Float: {
            // strtof skips leading blanks, so they are refused first. Without the empty check, ""
            // would pass the end test below and be taken as 0.
            if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) {
                return std::nullopt;
            }
            char* end = nullptr;
            // Cleared because strtof leaves errno alone on success, and an older ERANGE would
            // refuse a good number.
            errno = 0;
            float v = std::strtof(text.c_str(), &end);
            // Typed infinities and NaN are refused along with numbers too large for a float, such
            // as 1e50.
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
    // Starts at the fewest digits so that 0.1 prints as "0.1" and not "0.100000001"; nine digits
    // are enough for any finite float.
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(v));
        if (std::strtof(text, nullptr) == v) break;
    }
    return text;
}

std::string ValueText(const SaveValue& value) {
    if (const auto* i = std::get_if<std::int32_t>(&value)) return std::to_string(*i);
    if (const auto* f = std::get_if<float>(&value)) return FloatText(*f);
    return std::get<bool>(value) ? "true" : "false";
}

int BadArgs(std::ostream& err, const std::string& what) {
    err << "stampede save: " << what << " (" << kUsage << ")\n";
    return 2;
}

std::string Bound(double v, ValueKind kind) {
    // A limit is printed in the kind it guards, so 100 appears as "100" for an int; the cast would
    // drop any fraction.
    if (kind == ValueKind::Float) return FloatText(static_cast<float>(v));
    return std::to_string(static_cast<long long>(v));
}

// Empty when the game reads the value as given; otherwise why not.
std::string RuleProblem(const std::string& key, const SaveValue& value, const SaveKeyRule& rule) {
    const ValueKind kind = KindOf(value);
    // Kind comes before range, because a value of the wrong kind reads as the default however well
    // its number fits.
    if (kind != rule.kind)
        return "the game reads \"" + key + "\" as " + KindName(rule.kind) + ", so " +
               KindWithArticle(kind) + " there would read as its default";
    // A double holds every int32 and float exactly, so one comparison serves both kinds. A bool
    // has no range and returns early.
    double v = 0;
    if (const auto* i = std::get_if<std::int32_t>(&value))
        v = *i;
    else if (const auto* f = std::get_if<float>(&value))
        v = *f;
    else
        return {};
    // Both limits are inclusive and either may be missing. With 0 and 10, both 0 and 10 pass and
    // 11 is refused with "0..10"; with only a minimum of 0 the text is "0..".
    if ((rule.min && v < *rule.min) || (rule.max && v > *rule.max)) {
        std::string range = (rule.min ? Bound(*rule.min, kind) : "") + ".." +
                            (rule.max ? Bound(*rule.max, kind) : "");
        return "the game accepts " + range + " under \"" + key + "\", not " + ValueText(value);
    }
    return {};
}

int Opened(const OpenResult& opened, std::ostream& err) {
    err << opened.message << "\n";
    // A locked save has its own exit code so that a calling script can tell it from other failures
    // to open.
    return opened.status == OpenStatus::Locked ? 3 : 1;
}

}  // namespace

int RunSaveCommand(const std::vector<std::string>& rawArgs, const std::string& savePath,
                   std::ostream& out, std::ostream& err, const SaveKeyRules& rules) {
    std::vector<std::string> args;
    bool force = false;
    // --force is taken out wherever it stands, so the argument counts below do not include it and
    // "set --force KEY int 1" works as well.
    for (const std::string& a : rawArgs) {
        if (a == "--force")
            force = true;
        else
            args.push_back(a);
    }
    if (args.empty()) return BadArgs(err, "missing subcommand");
    const std::string& command = args[0];
    // Refused for the other commands rather than ignored, since they store nothing that could be
    // forced.
    if (force && command != "set") return BadArgs(err, "--force goes with set only");
    std::optional<SaveValue> newValue;
    if (command == "list") {
        if (args.size() != 1) return BadArgs(err, "list takes no arguments");
    } else if (command == "get") {
        if (args.size() != 2) return BadArgs(err, "get takes one KEY");
    } else if (command == "set") {
        if (args.size() != 4) return BadArgs(err, "set takes KEY, a kind and a VALUE");
        if (args[1].empty()) return BadArgs(err, "the key is empty");
        std::optional<ValueKind> kind = KindFromName(args[2]);
        if (!kind) return BadArgs(err, "unknown kind \"" + args[2] + "\"");
        // Parsed even with --force, which lifts only the rule check below: "abc" as an int is
        // refused either way.
        newValue = ParseValue(*kind, args[3]);
        if (!newValue) {
            return BadArgs(err, "\"" + args[3] + "\" is not a valid " + args[2] + " value");
        }
        // An empty `rules` or a key without a rule leaves the value unchecked.
        if (std::optional<SaveKeyRule> rule = rules ? rules(args[1]) : std::nullopt;
            rule && !force) {
            std::string problem = RuleProblem(args[1], *newValue, *rule);
            if (!problem.empty()) return BadArgs(err, problem + "; --force stores it anyway");
        }
    } else {
        return BadArgs(err, "unknown subcommand \"" + command + "\"");
    }

    std::string path = savePath.empty() ? DefaultSavePath() : savePath;
    if (command != "set") {
        // Looking never changes the file: a damaged save is reported, not moved.
        OpenResult opened = SqliteStore::OpenForReading(path);
        if (!opened.store) return Opened(opened, err);
        if (command == "list") {
            for (const SaveEntry& e : opened.store->Entries()) {
                out << e.key << ' ' << KindName(KindOf(e.value)) << ' ' << ValueText(e.value)
                    << '\n';
            }
            return 0;
        }
        // Get gives nothing both for a missing key and for an unreadable value, so the message
        // below covers both.
        if (std::optional<SaveValue> value = opened.store->Get(args[1])) {
            out << KindName(KindOf(*value)) << ' ' << ValueText(*value) << '\n';
            return 0;
        }
        err << "stampede save: no readable value under \"" << args[1] << "\"\n";
        return 1;
    }

    OpenResult opened = SqliteStore::Open(path);
    if (!opened.store) return Opened(opened, err);
    SaveBatch batch;
    // newValue is filled by now: the set branch returns early when parsing fails, and the other
    // commands have already returned.
    batch.Set(args[1], *newValue);
    if (!opened.store->Commit(batch)) {
        err << "stampede save: could not store \"" << args[1] << "\"\n";
        return 1;
    }
    return 0;
}

}  // namespace engine
