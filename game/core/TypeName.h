#pragma once
// The unqualified class name of T, for log lines.
#include <string>
#include <typeinfo>

namespace game {

std::string DemangledName(const std::type_info& type);

template <class T>
std::string SimpleTypeName() {
    std::string full = DemangledName(typeid(T));
    size_t colon = full.rfind("::");
    return colon == std::string::npos ? full : full.substr(colon + 2);
}

}  // namespace game
