// libFuzzer target: a save file (and the log beside it) as the game may find it
// on the device. Any bytes must open as a save, be refused, or be moved aside
// for a fresh one; whatever opens must answer every read the game makes with a
// value inside its range, and take a stage end's batch or refuse it whole.
//
// Input: the file's bytes, optionally followed by kLogMark and the log's bytes.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/data/Resources.h"
#include "engine/save/SqliteStore.h"
#include "game/audio/SoundDirector.h"
#include "game/collection/CardTable.h"
#include "game/collection/ChibiTable.h"
#include "game/collection/TableReader.h"
#include "game/core/KeyStore.h"
#include "game/core/PlayerPrefs.h"
#include "game/session/SavedProgress.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLogMark = "\n--log--\n";
std::string g_dir;
std::shared_ptr<game::ChibiTable> g_chibis;
std::shared_ptr<game::CardTable> g_cards;

void Write(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// Every read the game makes of a save, the way it makes them.
void ReadAsTheGameDoes() {
    using game::SavedProgress;
    const int stage = SavedProgress::Stage();
    Check(stage >= 1);
    const int coin = SavedProgress::Coin();
    Check(coin >= 0 && coin <= SavedProgress::kMaxCoin);
    const int income = SavedProgress::IncomeLevel(27);
    Check(income >= 0 && income <= 27);
    const int team = SavedProgress::TeamSize(28, 1);
    Check(team >= 1 && team <= 28);
    const float fill = SavedProgress::FillAmount();
    Check(fill >= 0.0f && fill <= 1.0f);
    Check(SavedProgress::CharacterPrice(1000) >= 1000);
    game::PlayerPrefs::GetBool(KeyStore::IsReviewKey, false);
    game::PlayerPrefs::GetBool(KeyStore::StageReviewKey(stage), false);
    game::PlayerPrefs::GetBool(KeyStore::StartTutorialDoneKey, false);
    game::PlayerPrefs::GetBool(KeyStore::DragTutorialDoneKey, false);
    game::SoundDirector::SoundOn();
    game::SoundDirector::MusicOn();
    game::SoundDirector::VibrationOn();
    if (g_chibis) {
        g_chibis->LoadData();
        if (auto index = g_chibis->SavedSelectedIndex()) Check(g_chibis->IsValidIndex(*index));
    }
    if (g_cards) g_cards->LoadData();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetEcho(false);
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "fuzz-save-XXXXXX").string();
    if (!mkdtemp(pattern.data())) abort();
    g_dir = pattern;
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(g_dir, ec);
    });
    const char* assets = std::getenv("STAMPEDE_ASSETS");
    engine::Resources::SetRoot(assets && *assets ? assets : STAMPEDE_SOURCE_DIR "/assets");
    nlohmann::json json;
    std::string file, error;
    if (game::TableReader::LoadFile("ChibiTable", json, file, error))
        g_chibis = game::ChibiTable::FromJson(json, file, "ChibiTable", nullptr, error);
    if (game::TableReader::LoadFile("CardTable", json, file, error))
        g_cards = game::CardTable::FromJson(json, file, "CardTable", nullptr, error);
    if (!g_chibis || !g_cards) abort();  // the shipped tables must read
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string path = g_dir + "/save.db";
    const size_t mark = input.find(kLogMark);
    Write(path, input.substr(0, mark));
    if (mark != std::string_view::npos) Write(path + "-wal", input.substr(mark + kLogMark.size()));

    // Looking first: whatever it finds, it changes nothing and reads in range.
    if (engine::OpenResult looked = engine::SqliteStore::OpenForReading(path); looked.store) {
        game::PlayerPrefs::SetStore(looked.store.get());
        ReadAsTheGameDoes();
        looked.store->Entries();
        game::PlayerPrefs::SetStore(nullptr);
    }
    // Then as the game opens it, reads it and ends a stage on it.
    if (engine::OpenResult opened = engine::SqliteStore::Open(path); opened.store) {
        game::PlayerPrefs::SetStore(opened.store.get());
        ReadAsTheGameDoes();
        game::PlayerPrefs::InOneBatch([] {
            game::PlayerPrefs::SetBool("card_01_low", true);
            game::PlayerPrefs::SetInt(KeyStore::StageKey,
                                      game::SavedProgress::NextStage(game::SavedProgress::Stage()));
            game::PlayerPrefs::SetFloat(KeyStore::FillAmountKey, 0.5f);
            game::PlayerPrefs::SetInt(
                KeyStore::CoinKey, game::SavedProgress::AddCoins(game::SavedProgress::Coin(), 40));
        });
        if (!game::PlayerPrefs::Unsaved())
            Check(game::PlayerPrefs::GetInt(KeyStore::StageKey, 0) >= 2);
        opened.store->Checkpoint();
        game::PlayerPrefs::SetStore(nullptr);
    }
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(g_dir, ec)) fs::remove(e.path(), ec);
    return 0;
}
