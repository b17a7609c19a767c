#pragma once
// Short display text for counts and prices: "999", "1.0K", "1250.0K".
#include <string>

namespace game {

class NumberFormatter {
public:
    static std::string FormatNumber(float number);
};

}  // namespace game
