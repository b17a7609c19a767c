/*
 * Turns a card grade into the name used in messages.
 */
#include "game/collection/CardGrade.h"

namespace game {

const char* CardGradeName(CardGrade grade) {
    switch (grade) {
        case CardGrade::Low:
            return "Low";
        case CardGrade::Middle:
            return "Middle";
        case CardGrade::High:
            return "High";
        case CardGrade::Premium:
            return "Premium";
    }
    // Reached only by a value cast from outside 0 to 3.
    return "?";
}

}  // namespace game
