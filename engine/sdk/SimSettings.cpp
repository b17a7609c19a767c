/*
 * Reads simulator settings from a comma-separated key=value text and writes them back in the same
 * form. ParseSimSettings splits the text and hands each pair to ApplyPair, which picks the field
 * by key and checks the value with one of the small parsers. Those parsers write their output only
 * on success. FormatSimSettings emits each key that ApplyPair knows, so a new setting has to be
 * added to both.
 */
#include "engine/sdk/SimSettings.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace engine {

namespace {

// Returns a view into the caller's text, not a copy, so the result is valid only as long as that
// text is.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool ParseDouble(std::string_view v, double& out) {
    // std::from_chars for double is in libstdc++ 12 but not in the web
    // build's libc++ 14, so go through strtod on a bounded copy.
    if (v.empty() || v.size() > 32) return false;
    // strtod needs a terminating zero, which a string_view does not promise.
    std::string copy(v);
    char* end = nullptr;
    const double d = std::strtod(copy.c_str(), &end);
    // The whole value must be consumed, so "0.5x" fails. The finite check turns away "inf", "nan"
    // and overflow such as "1e999", which the range tests of the callers then need not handle.
    if (end != copy.c_str() + copy.size() || !std::isfinite(d)) return false;
    out = d;
    return true;
}

bool ParseRate(std::string_view v, double& out) {
    double d;
    if (!ParseDouble(v, d) || d < 0 || d > 1) return false;
    out = d;
    return true;
}

bool ParseSeconds(std::string_view v, double& out) {
    double d;
    if (!ParseDouble(v, d) || d < 0 || d > 3600) return false;
    out = d;
    return true;
}

bool ParseInt(std::string_view v, long long min, long long max, long long& out) {
    long long n = 0;
    // from_chars reports overflow through ec and stops at the first character that is not part of
    // the number, so p must have reached the end: "12x" fails.
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || p != v.data() + v.size() || n < min || n > max) return false;
    out = n;
    return true;
}

bool ParseBool(std::string_view v, bool& out) {
    // The comma operator stores the value and then returns true for "parsed". The line for false
    // also returns true, as the result tells only whether the text was understood.
    if (v == "1" || v == "true" || v == "on") return out = true, true;
    if (v == "0" || v == "false" || v == "off") return out = false, true;
    return false;
}

// Returns false for a bad value and for an unknown key alike; expected tells them apart. It is
// filled in before the value is parsed and left empty only when no key matched.
bool ApplyPair(std::string_view key, std::string_view v, SimSettings& s, std::string& expected) {
    long long n = 0;
    if (key == "fill") return expected = "a share from 0 to 1", ParseRate(v, s.ads.fillRate);
    if (key == "latency")
        return expected = "seconds from 0 to 3600", ParseSeconds(v, s.ads.latency);
    if (key == "loadfail")
        return expected = "a share from 0 to 1", ParseRate(v, s.ads.loadFailRate);
    if (key == "showfail")
        return expected = "a share from 0 to 1", ParseRate(v, s.ads.showFailRate);
    if (key == "earlyclose")
        return expected = "a share from 0 to 1", ParseRate(v, s.ads.earlyCloseRate);
    if (key == "watch")
        return expected = "seconds from 0 to 3600", ParseSeconds(v, s.ads.watchSeconds);
    if (key == "autoclose") return expected = "0 or 1", ParseBool(v, s.ads.autoClose);
    if (key == "seed") {
        expected = "a whole number from 0 to 4294967295";
        // n is a long long so that the full unsigned 32-bit range can be checked before the
        // narrowing cast.
        if (!ParseInt(v, 0, 4294967295LL, n)) return false;
        s.ads.seed = static_cast<std::uint32_t>(n);
        return true;
    }
    if (key == "analytics") {
        expected = "a status from 0 to 7";
        if (!ParseInt(v, 0, 7, n)) return false;
        s.analytics.status = static_cast<int>(n);
        return true;
    }
    if (key == "consent") {
        expected = "accept, decline or wait";
        using A = SimConsentSettings::Answer;
        if (v == "accept") return s.consent.answer = A::Accept, true;
        if (v == "decline") return s.consent.answer = A::Decline, true;
        if (v == "wait") return s.consent.answer = A::Wait, true;
        return false;
    }
    if (key == "consentrequired") return expected = "0 or 1", ParseBool(v, s.consent.formRequired);
    if (key == "consentfail") {
        expected = "0 (none), 1 (refresh) or 2 (form)";
        // The range check keeps the cast below within the three listed choices; FormatSimSettings
        // writes the same number back with the reverse cast.
        if (!ParseInt(v, 0, 2, n)) return false;
        s.consent.failure = static_cast<SimConsentSettings::Failure>(n);
        return true;
    }
    if (key == "review") {
        expected = "ok, error, noinfo, throw or throwrequest";
        using O = SimReviewSettings::Outcome;
        if (v == "ok") return s.review.outcome = O::Ok, true;
        if (v == "error") return s.review.outcome = O::ErrorCode, true;
        if (v == "noinfo") return s.review.outcome = O::NoInfo, true;
        if (v == "throw") return s.review.outcome = O::ThrowOnCreate, true;
        if (v == "throwrequest") return s.review.outcome = O::ThrowOnRequest, true;
        return false;
    }
    expected.clear();
    return false;
}

}  // namespace

bool ParseSimSettings(std::string_view text, SimSettings& settings, std::string& error) {
    // Pairs are applied to a copy, so one bad pair leaves the caller's settings untouched. Keys
    // that are not named keep their present values, and a repeated key takes its last value.
    SimSettings work = settings;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        // Without a comma, find returns npos and substr takes the rest. For "fill = 0.5 , seed=7"
        // the first pair is "fill = 0.5", which the trims below split into "fill" and "0.5".
        const std::string_view pair = Trim(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        // Empty pieces, as from a doubled or trailing comma, are skipped rather than reported.
        if (pair.empty()) continue;
        // Splits at the first '=', so any further one becomes part of the value.
        const size_t eq = pair.find('=');
        if (eq == std::string_view::npos) {
            error = "--ads: \"" + std::string(pair) + "\" is not key=value";
            return false;
        }
        const std::string_view key = Trim(pair.substr(0, eq));
        const std::string_view value = Trim(pair.substr(eq + 1));
        std::string expected;
        if (!ApplyPair(key, value, work, expected)) {
            // An empty expected means that ApplyPair did not know the key.
            error = expected.empty() ? "--ads: unknown key \"" + std::string(key) + "\""
                                     : "--ads: " + std::string(key) + "=\"" + std::string(value) +
                                           "\": expected " + expected;
            return false;
        }
    }
    settings = work;
    return true;
}

std::string FormatSimSettings(const SimSettings& s) {
    // 17 digits: the text reads back to the very same doubles.
    auto number = [](double d) {
        char buf[40];
        // 0.1 becomes 0.10000000000000001. The longest such text is 24 characters, which fits both
        // this buffer and the 32-character limit in ParseDouble.
        std::snprintf(buf, sizeof buf, "%.17g", d);
        return std::string(buf);
    };
    using A = SimConsentSettings::Answer;
    using O = SimReviewSettings::Outcome;
    // The last branch of this chain and of the next one takes whatever is left, so a new
    // enumerator would be written as "wait" or "throwrequest" until it gets its own case.
    const char* answer = s.consent.answer == A::Accept    ? "accept"
                         : s.consent.answer == A::Decline ? "decline"
                                                          : "wait";
    const char* review = s.review.outcome == O::Ok              ? "ok"
                         : s.review.outcome == O::ErrorCode     ? "error"
                         : s.review.outcome == O::NoInfo        ? "noinfo"
                         : s.review.outcome == O::ThrowOnCreate ? "throw"
                                                                : "throwrequest";
    return "fill=" + number(s.ads.fillRate) + ",latency=" + number(s.ads.latency) +
           ",loadfail=" + number(s.ads.loadFailRate) + ",showfail=" + number(s.ads.showFailRate) +
           ",earlyclose=" + number(s.ads.earlyCloseRate) + ",watch=" + number(s.ads.watchSeconds) +
           ",autoclose=" + (s.ads.autoClose ? "1" : "0") + ",seed=" + std::to_string(s.ads.seed) +
           ",analytics=" + std::to_string(s.analytics.status) + ",consent=" + answer +
           ",consentrequired=" + (s.consent.formRequired ? "1" : "0") +
           ",consentfail=" + std::to_string(static_cast<int>(s.consent.failure)) +
           ",review=" + review;
}

}  // namespace engine
