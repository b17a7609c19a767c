#pragma once
// A data table: assets/tables/NAME.json, parsed once and shared.
#include <nlohmann/json.hpp>

#include "engine/data/TextAsset.h"

namespace engine {

class JsonAsset : public TextAsset {
public:
    nlohmann::json json;
};

}  // namespace engine
