#pragma once
// A readable JSON picture of an object tree with every listed field, through
// the same field lists the loader uses. The output is a template file when
// every reference stays inside the tree; references to other objects are
// written {"ref": "Root/Path", "scene": "Name"} for the reader's sake.
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

class GameObject;

std::string DumpObject(const GameObject& object);
nlohmann::json DumpObjectJson(const GameObject& object);

}  // namespace engine
