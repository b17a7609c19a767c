#pragma once
// The saved values a scene starts from, each read with its default and checked
// against the range the game can use: a value outside is brought inside, with
// one error line naming the key, what was saved and what is used. Also the
// arithmetic that keeps coins and stages inside those ranges, and the rules the
// save tool checks a hand-set value against.
#include <optional>

#include "engine/save/SaveCommand.h"

namespace game {

struct SavedProgress {
    // Far above anything a player can earn, and well inside a 32-bit int, so
    // banking a stage can never wrap the balance negative.
    static constexpr int kMaxCoin = 999'999'999;
    // What the selector asks for the first character bought ("chibiOpen" absent).
    static constexpr int kFirstCharacterPrice = 1000;

    static int Stage();                        // "stage": at least 1; absent 1
    static int Coin();                         // "coin": 0 .. kMaxCoin; absent 0
    static int IncomeLevel(int top);           // "incomeUpgrade": 0 .. top; absent 0
    static int TeamSize(int top, int absent);  // "tesmSize": 1 .. top
    static float FillAmount();                 // "fillAmount": 0 .. 1; absent 0
    static int CharacterPrice(int first);      // "chibiOpen": first .. kMaxCoin; absent first

    // coin + amount, held inside 0 .. kMaxCoin.
    static int AddCoins(int coin, int amount);
    // The stage after `stage`; the last int stays the last.
    static int NextStage(int stage);
    // price + step for the next character, never past kMaxCoin + step.
    static int NextPrice(int price, int step);
};

// What the game reads under each fixed key: its kind and range. Character
// names, card names and their flags count by presence only and have no rule.
engine::SaveKeyRules GameSaveKeyRules(std::optional<int> characterCount);

}  // namespace game
