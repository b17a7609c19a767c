#pragma once
#include <cstdint>

namespace game {

// A stage card's grade; also its position in CardData::Grades.
enum class CardGrade : std::int32_t { Low = 0, Middle = 1, High = 2, Premium = 3 };

inline constexpr int kCardGradeCount = 4;

const char* CardGradeName(CardGrade grade);

}  // namespace game
