/*
 * Converts between JSON values and engine types, and builds the paths and messages used to report
 * faults. The value readers work in local variables and assign the result last, so a refused value
 * leaves the caller's variable untouched. Floats, vectors, quaternions and colour arrays share one
 * number check and so have the same limits. Strings dumped for messages have malformed UTF-8
 * replaced, since a strict dump would throw in the middle of describing a fault.
 */
#include "engine/data/JsonValues.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

#include "engine/data/Resources.h"

namespace engine {

namespace {

bool Number(const Json& v, float& out) {
    if (!v.is_number()) return false;
    double d = v.get<double>();
    // The range is checked while the value is still a double, because converting one outside
    // float's range is undefined. 1e39 is refused here, as float ends near 3.4e38.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(d);
    return true;
}

// Needs exactly N numbers. A bad element stops it with the earlier ones already written to `out`,
// so callers pass a scratch array.
template <size_t N>
bool Numbers(const Json& v, float (&out)[N]) {
    if (!v.is_array() || v.size() != N) return false;
    for (size_t i = 0; i < N; ++i)
        if (!Number(v[i], out[i])) return false;
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool PlainWord(std::string_view key) {
    if (key.empty()) return false;
    // The cast matters: isalnum is undefined for negative values, which bytes above 127 become
    // where char is signed.
    for (char c : key)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

}  // namespace

bool ReadInt(const Json& v, int& out) {
    // Must come before the signed case: nlohmann counts unsigned numbers as integers too, and a
    // huge one read as int64_t would wrap. Numbers stored as floats match neither case, so 3.0 is
    // refused where 3 is taken.
    if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int>::max())) return false;
        out = static_cast<int>(u);
        return true;
    }
    if (v.is_number_integer()) {
        auto i = v.get<int64_t>();
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
            return false;
        out = static_cast<int>(i);
        return true;
    }
    return false;
}

bool ReadFloat(const Json& v, float& out) {
    return Number(v, out);
}

bool ReadVector2(const Json& v, Vector2& out) {
    float f[2];
    if (!Numbers(v, f)) return false;
    out = Vector2(f[0], f[1]);
    return true;
}

bool ReadVector3(const Json& v, Vector3& out) {
    float f[3];
    if (!Numbers(v, f)) return false;
    out = Vector3(f[0], f[1], f[2]);
    return true;
}

bool ReadQuaternion(const Json& v, Quaternion& out) {
    float f[4];
    if (!Numbers(v, f)) return false;
    Quaternion q(f[3], f[0], f[1], f[2]);  // glm takes w first
    // Components that are each finite can still give an infinite length, hence the second half of
    // the test. The quaternion is stored as read, not normalised.
    float len = glm::length(q);
    // A zero quaternion would turn into NaN when normalised.
    if (!(len > 1e-6f) || !std::isfinite(len)) return false;
    out = q;
    return true;
}

// Takes "#RRGGBB", "#RRGGBBAA", or an array of three or four numbers; alpha is 1 when left out.
// "#ff8000" gives 1, 128/255 (about 0.502), 0 and 1. Array values are not clamped to the 0 to 1
// range.
bool ReadColor(const Json& v, Color& out) {
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
        float c[4] = {1, 1, 1, 1};
        // The length is 7 or 9, so the digits after '#' pair up and s[i + 1] stays inside the
        // string.
        for (size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
            int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
            if (hi < 0 || lo < 0) return false;
            c[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        out = Color(c[0], c[1], c[2], c[3]);
        return true;
    }
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return false;
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < v.size(); ++i)
        if (!Number(v[i], c[i])) return false;
    out = Color(c[0], c[1], c[2], c[3]);
    return true;
}

// Tries 6 to 9 significant digits and stops at the first text that reads back to the same float; 9
// are enough for any float. 16777216 fails at 6 and 7 digits and passes at 8. The text is then
// read as a double, so 0.1f is written as 0.1 and not as 0.10000000149.
Json FloatJson(float f) {
    if (!std::isfinite(f)) return nullptr;  // JSON has no NaN; a dump shows it as null
    char buf[32];
    for (int precision = 6; precision <= 9; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(f));
        if (std::strtof(buf, nullptr) == f) break;
    }
    return std::strtod(buf, nullptr);
}

Json ToJson(const Vector2& v) {
    return Json::array({FloatJson(v.x), FloatJson(v.y)});
}
Json ToJson(const Vector3& v) {
    return Json::array({FloatJson(v.x), FloatJson(v.y), FloatJson(v.z)});
}
Json ToJson(const Quaternion& q) {
    return Json::array({FloatJson(q.x), FloatJson(q.y), FloatJson(q.z), FloatJson(q.w)});
}
Json ToJson(const Color& c) {
    return Json::array({FloatJson(c.r), FloatJson(c.g), FloatJson(c.b), FloatJson(c.a)});
}

// Dumping the odd key as JSON adds the quotes and escapes, so a key holding a quote or a dot
// cannot be mistaken for more path.
std::string JsonKeyPath(const std::string& path, std::string_view key) {
    if (PlainWord(key)) return path.empty() ? std::string(key) : path + "." + std::string(key);
    return path + "[" +
           Json(std::string(key)).dump(-1, ' ', false, Json::error_handler_t::replace) + "]";
}

std::string JsonIndexPath(const std::string& path, size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

std::string DescribeJson(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return v.get<bool>() ? "true" : "false";
        case Json::value_t::string: {
            std::string s = v.get<std::string>();
            // The cut counts bytes and may split a UTF-8 character; the replacing dump below copes
            // with the broken end.
            if (s.size() > 40) s = s.substr(0, 40) + "...";
            return "string " + Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
        }
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return "number " + v.dump();
        case Json::value_t::array:
            return "an array of " + std::to_string(v.size());
        case Json::value_t::object:
            return "an object";
        default:
            return "an unsupported value";
    }
}

bool ReadTextFile(const std::string& file, std::string& out, std::string& error) {
    switch (Resources::ReadFile(file, out)) {
        case AssetFileStatus::Read:
            return true;
        case AssetFileStatus::CannotOpen:
            error = file + ": cannot open the file";
            return false;
        case AssetFileStatus::CannotRead:
            break;
    }
    error = file + ": cannot read the file";
    return false;
}

bool ParseJsonText(std::string_view text, const std::string& file, Json& out, std::string& error) {
    try {
        out = Json::parse(text.begin(), text.end());
        return true;
    } catch (const Json::parse_error& e) {
        // Turn the byte offset into a line and column a person can find.
        size_t at = std::min<size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
        size_t line = 1, column = 1;
        for (size_t i = 0; i < at; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        std::string what = e.what();
        // nlohmann prefixes "[json.exception.parse_error.101] parse error at line x, column y: "
        if (size_t colon = what.find(": "); colon != std::string::npos)
            what = what.substr(colon + 2);
        error = file + ": line " + std::to_string(line) + ", column " + std::to_string(column) +
                ": not valid JSON (" + what + ")";
    } catch (const std::exception& e) {
        error = file + ": not valid JSON (" + e.what() + ")";
    }
    return false;
}

std::string Demangle(const char* typeName) {
    if (!typeName) return "?";
#if defined(__GNUG__)
    int status = 0;
    // The returned buffer comes from malloc and belongs to the caller, so it is copied into a
    // string and released with free.
    char* readable = abi::__cxa_demangle(typeName, nullptr, nullptr, &status);
    if (status == 0 && readable) {
        std::string s = readable;
        std::free(readable);
        return s;
    }
#endif
    return typeName;
}

}  // namespace engine
