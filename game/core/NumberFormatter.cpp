#include "game/core/NumberFormatter.h"

#include <cmath>
#include <cstdio>

namespace game {

std::string NumberFormatter::FormatNumber(float number) {
    char buf[64];
    // Midpoints round away from zero, as players read prices ("1.25K" shows 1.3K).
    if (number >= 1000.0f) {
        double q = std::round(static_cast<double>(number) / 1000.0 * 10.0) / 10.0;
        std::snprintf(buf, sizeof buf, "%.1fK", q);
    } else {
        double r = std::round(static_cast<double>(number));
        if (r == 0) r = 0;  // no "-0"
        std::snprintf(buf, sizeof buf, "%.0f", r);
    }
    return buf;
}

}  // namespace game
