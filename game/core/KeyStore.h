#pragma once
// Every key the game saves under. The texts are what existing saves hold, so they
// never change, spelling included ("tesmSize").
#include <string>
#include <string_view>

struct KeyStore {
    static constexpr const char* TeamSizeKey = "tesmSize";
    static constexpr const char* IncomeUpgradeKey = "incomeUpgrade";
    static constexpr const char* SelectedChibiKey = "selectedChibi";
    static constexpr const char* CoinKey = "coin";
    static constexpr const char* StageKey = "stage";
    static constexpr const char* FillAmountKey = "fillAmount";
    static constexpr const char* ChibiOpenKey = "chibiOpen";
    // The player was sent to the store review.
    static constexpr const char* IsReviewKey = "isReview";
    static constexpr const char* IsClearSuffix = "isClear";
    // The first-launch pointer at the start control has been used.
    static constexpr const char* StartTutorialDoneKey = "startTutorialDone";
    // The player has steered once: the drag hint and the guiding first gate pair are over.
    static constexpr const char* DragTutorialDoneKey = "dragTutorialDone";
    // The player's settings; absent reads as on.
    static constexpr const char* SoundOnKey = "soundOn";
    static constexpr const char* MusicOnKey = "musicOn";
    static constexpr const char* VibrationOnKey = "vibrationOn";

    // "3isReview": the review invitation was shown on that stage.
    static std::string StageReviewKey(int stage) { return std::to_string(stage) + IsReviewKey; }
    // A character's name is its unlock key; name + "isClear" marks it done as the
    // unlock target.
    static std::string ChibiClearKey(std::string_view name) {
        return std::string(name) + IsClearSuffix;
    }
};
