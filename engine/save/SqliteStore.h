#pragma once
// The default save backend: one SQLite file holding the table
//   prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL
//         CHECK (kind IN ('int','float','bool')), value NOT NULL)
// so the stock sqlite3 tool can read and edit a save. Each batch is one SQLite
// transaction and is in the WAL file when Commit returns, so killing the process
// loses nothing acknowledged and never keeps half a batch. Only one running copy
// may use a file, whatever path reaches it; the others are refused. Reads come
// from a copy loaded at open and kept in step with every commit: they cost no file
// access at scene loads.
#include <map>
#include <memory>
#include <string>

#include "engine/save/KeyValueStore.h"
#include "engine/save/SaveFileLock.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SqliteStore;

enum class OpenStatus {
    Ok,         // opened as it was (or created empty)
    Recovered,  // the file was damaged, moved aside, and a new empty save started
    Locked,     // another running copy holds the file; nothing touched
    Failed,     // could not open or create the file; nothing touched
    Damaged,    // OpenForReading only: the file is damaged; nothing touched
};

struct OpenResult {
    std::unique_ptr<SqliteStore> store;  // set for Ok and Recovered only
    OpenStatus status = OpenStatus::Failed;
    std::string message;  // for anything but Ok: one line for the player
    std::string movedTo;  // Recovered: where the damaged file went
};

class SqliteStore final : public KeyValueStore {
public:
    // Creates missing parent folders. Never throws.
    static OpenResult Open(const std::string& path);
    // For looking only: never creates, moves or writes a file (a missing save
    // opens empty). Refused while another copy runs; every commit fails.
    static OpenResult OpenForReading(const std::string& path);

    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    std::vector<SaveEntry> Entries() const override;
    // PASSIVE: copies what it can without waiting for readers, then restarts the log
    // so the next set does not pay for the restart.
    bool Checkpoint() override;

    const std::string& Path() const { return path_; }

protected:
    bool Contains(std::string_view key) const override;
    std::optional<SaveValue> Read(std::string_view key) const override;
    bool Apply(std::span<const SaveEntry> entries) override;

private:
    SqliteStore() = default;
    bool Load(sqlite3_stmt* stmt);
    // One look at the file for OpenForReading: the status, and what went wrong.
    static OpenStatus ReadOnce(SqliteStore& store, const std::string& path, bool immutable,
                               std::string& what);
    int StepSet(const SaveEntry& entry);
    bool PrepareWrites(std::string& error);

    std::string path_;
    std::unique_ptr<SaveFileLock> lock_ = NewSaveFileLock();
    bool readOnly_ = false;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* setStmt_ = nullptr;
    sqlite3_stmt* beginStmt_ = nullptr;
    sqlite3_stmt* commitStmt_ = nullptr;
    sqlite3_stmt* rollbackStmt_ = nullptr;
    sqlite3_stmt* rewindStmt_ = nullptr;
    // Every row as loaded or last set; nothing for a row whose value fits no kind.
    std::map<std::string, std::optional<SaveValue>, std::less<>> values_;
};

}  // namespace engine
