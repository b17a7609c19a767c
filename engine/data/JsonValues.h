#pragma once
// Small JSON helpers shared by the loader, the checker and the dump: value
// conversion with the same rules everywhere, JSON paths for messages, files.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"

namespace engine {

using Json = nlohmann::json;

// Each returns false (leaving `out` alone) when `v` does not have that shape.
bool ReadInt(const Json& v, int& out);
bool ReadFloat(const Json& v, float& out);
bool ReadVector2(const Json& v, Vector2& out);
bool ReadVector3(const Json& v, Vector3& out);
bool ReadQuaternion(const Json& v, Quaternion& out);  // [x, y, z, w], not all zero
bool ReadColor(const Json& v, Color& out);

// Floats written with the fewest digits that read back to the same float.
Json FloatJson(float f);
Json ToJson(const Vector2& v);
Json ToJson(const Vector3& v);
Json ToJson(const Quaternion& q);
Json ToJson(const Color& c);

// `path.key`, or `path["odd/key"]` when the key is not a plain word.
std::string JsonKeyPath(const std::string& path, std::string_view key);
std::string JsonIndexPath(const std::string& path, size_t index);
// "string \"fast\"", "number 3", "array of 2", ...: a short picture of a value.
std::string DescribeJson(const Json& v);

// Reads a whole file; false and a message naming the file when it cannot.
bool ReadTextFile(const std::string& file, std::string& out, std::string& error);
// Parses JSON text; the message gives the line and column of the fault.
bool ParseJsonText(std::string_view text, const std::string& file, Json& out, std::string& error);

// Readable name of a typeid name.
std::string Demangle(const char* typeName);

}  // namespace engine
