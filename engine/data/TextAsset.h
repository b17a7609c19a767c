#pragma once
// The text of a file under assets/tables/ (NAME.txt, else NAME.json), unparsed.
#include <string>

#include "engine/core/Asset.h"

namespace engine {

class TextAsset : public Asset {
public:
    std::string text;
    std::string filePath;
};

}  // namespace engine
