#include "engine/save/SqliteStore.h"

#include <sqlite3.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>

#include "engine/core/Log.h"
#include "engine/platform/system/FileLock.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL "
    "CHECK (kind IN ('int','float','bool')), value NOT NULL)";

// Sidecar files SQLite keeps next to a database; they travel with it when it is
// moved aside, so the fresh save never replays an old log into itself.
constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};

// The in-file wait when someone holds a write lock (the sqlite3 tool, say): long
// enough to ride out a short edit, short enough not to freeze the game.
constexpr int kBusyTimeoutMs = 250;

enum class Verdict { Ok, Damaged, Failed };

struct Attempt {
    Verdict verdict = Verdict::Failed;
    std::string reason;
};

bool IsDamageCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

Verdict Classify(int rc) { return IsDamageCode(rc) ? Verdict::Damaged : Verdict::Failed; }

// Runs one statement and hands back the first column of the first row, if any.
int RunScalar(sqlite3* db, const char* sql, std::string* firstValue) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        if (firstValue) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            *firstValue = text ? reinterpret_cast<const char*>(text) : "";
        }
        rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
        rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    return rc;
}

std::string Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

bool AnyExists(const std::string& base) {
    std::error_code ec;
    if (fs::exists(base, ec)) return true;
    for (const char* suffix : kSidecars) {
        if (fs::exists(base + suffix, ec)) return true;
    }
    return false;
}

// A free name beside the save; we hold the save's lock, so no other copy races us.
std::string DamagedName(const std::string& path) {
    std::string base = path + ".damaged-" + Timestamp();
    if (!AnyExists(base)) return base;
    for (int n = 2;; ++n) {
        std::string candidate = base + "-" + std::to_string(n);
        if (!AnyExists(candidate)) return candidate;
    }
}

std::string ErrnoText(int err) { return std::strerror(err); }

}  // namespace

namespace {

// Opens the file and sets it up; on failure closes everything it opened.
Attempt Connect(const std::string& path, sqlite3** out) {
    sqlite3* db = nullptr;
    // The path is always absolute here, so no name is taken as ":memory:" or a URI.
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    auto fail = [&](int code, std::string what) {
        Attempt a{Classify(code), what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code))};
        if (db) {
            // Leave a damaged file and its log exactly as found.
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            sqlite3_close_v2(db);
        }
        return a;
    };
    if (rc != SQLITE_OK) return fail(rc, "open");
    // SQLite quietly opens an unwritable file read-only; every set would then fail.
    if (sqlite3_db_readonly(db, "main") == 1) {
        sqlite3_close_v2(db);
        return {Verdict::Failed, "the file is read-only"};
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    std::string mode;
    rc = RunScalar(db, "PRAGMA journal_mode=WAL", &mode);
    if (rc != SQLITE_OK) return fail(rc, "journal mode");
    std::string check;
    rc = RunScalar(db, "PRAGMA quick_check", &check);
    if (rc != SQLITE_OK) return fail(rc, "integrity check");
    if (check != "ok") {
        Attempt a{Verdict::Damaged, "integrity check: " + check};
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close_v2(db);
        return a;
    }
    if (mode != "wal") {
        // Still safe against a killed process, only slower; worth knowing about.
        Log::Error("save: " + path + " could not switch to WAL (journal mode " + mode + ")");
    }
    // In WAL mode, NORMAL skips the fsync per commit: a commit is in the WAL when the
    // write returns and survives the process being killed; only power loss can drop
    // the latest commits, and never corrupts the file.
    rc = RunScalar(db, "PRAGMA synchronous=NORMAL", nullptr);
    if (rc != SQLITE_OK) return fail(rc, "synchronous");
    // Checkpoints happen at scene loads, never in the middle of a frame's write.
    rc = sqlite3_wal_autocheckpoint(db, 0);
    if (rc != SQLITE_OK) return fail(rc, "autocheckpoint");
    rc = RunScalar(db, kCreateTable, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "create table");
    *out = db;
    return {Verdict::Ok, {}};
}

}  // namespace

OpenResult SqliteStore::Open(const std::string& requested) {
    OpenResult result;
    if (requested.empty()) {
        result.message = "save: no save file path";
        return result;
    }
    std::error_code ec;
    fs::path absolute = fs::absolute(requested, ec);
    if (ec) {
        result.message = "save: bad save path " + requested + ": " + ec.message();
        return result;
    }
    std::string path = absolute.lexically_normal().string();
    if (absolute.has_parent_path()) {
        fs::create_directories(absolute.parent_path(), ec);
        if (ec) {
            result.message = "save: cannot create the folder of " + path + ": " + ec.message();
            return result;
        }
    }

    std::unique_ptr<SqliteStore> store(new SqliteStore());
    store->path_ = path;

    // The lock lives in its own file so the database itself stays readable by the
    // sqlite3 tool while the game runs.
    std::string lockPath = path + ".lock";
    FileLock::Result locked = FileLock::Acquire(lockPath);
    if (locked.status == FileLock::Status::Busy) {
        result.status = OpenStatus::Locked;
        result.message = "save: " + path + " is in use by another running copy of the game";
        return result;
    }
    if (locked.status != FileLock::Status::Held) {
        result.message = "save: " + locked.error;
        return result;
    }
    store->lock_ = std::move(locked.lock);

    Attempt attempt = Connect(path, &store->db_);
    if (attempt.verdict == Verdict::Damaged) {
        std::string movedTo = DamagedName(path);
        if (::rename(path.c_str(), movedTo.c_str()) != 0) {
            result.message = "save: " + path + " is damaged (" + attempt.reason +
                             ") and could not be moved aside: " + ErrnoText(errno);
            return result;
        }
        for (const char* suffix : kSidecars) {
            std::string from = path + suffix;
            if (fs::exists(from, ec)) ::rename(from.c_str(), (movedTo + suffix).c_str());
        }
        result.movedTo = movedTo;
        result.message = "save: " + path + " is damaged (" + attempt.reason + "); moved it to " +
                         movedTo + " and starting from defaults";
        Log::Error(result.message);
        attempt = Connect(path, &store->db_);
        if (attempt.verdict == Verdict::Ok) result.status = OpenStatus::Recovered;
    } else if (attempt.verdict == Verdict::Ok) {
        result.status = OpenStatus::Ok;
    }
    if (attempt.verdict != Verdict::Ok) {
        result.status = OpenStatus::Failed;
        result.message = "save: cannot open " + path + " (" + attempt.reason + ")";
        return result;
    }

    // Rewriting the header's user_version with its own value dirties one page,
    // which is all a log restart needs (a row rewritten unchanged writes nothing).
    std::string userVersion;
    RunScalar(store->db_, "PRAGMA user_version", &userVersion);
    std::string rewindSql =
        "PRAGMA user_version = " + std::to_string(std::strtoll(userVersion.c_str(), nullptr, 10));

    struct Prepared {
        const char* sql;
        sqlite3_stmt** stmt;
    };
    sqlite3_stmt* loadStmt = nullptr;
    const Prepared statements[] = {
        {"INSERT INTO prefs(key, kind, value) VALUES (?1, ?2, ?3) "
         "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
         &store->setStmt_},
        {"SELECT key, kind, value FROM prefs", &loadStmt},
        {rewindSql.c_str(), &store->rewindStmt_},
    };
    for (const Prepared& p : statements) {
        if (sqlite3_prepare_v3(store->db_, p.sql, -1, SQLITE_PREPARE_PERSISTENT, p.stmt,
                               nullptr) != SQLITE_OK) {
            sqlite3_finalize(loadStmt);
            // A prefs table of some other shape: not a save we can use. Left in place
            // rather than moved, since it is a healthy database of something else.
            result.status = OpenStatus::Failed;
            result.store.reset();
            result.message = "save: " + path + " holds a prefs table of another layout (" +
                             std::string(sqlite3_errmsg(store->db_)) + ")";
            return result;
        }
    }
    if (!store->Load(loadStmt)) {
        result.status = OpenStatus::Failed;
        result.store.reset();
        result.message = "save: cannot read " + path + " (" + sqlite3_errmsg(store->db_) + ")";
    } else {
        result.store = std::move(store);
    }
    sqlite3_finalize(loadStmt);
    return result;
}

SqliteStore::~SqliteStore() {
    sqlite3_finalize(setStmt_);
    sqlite3_finalize(rewindStmt_);
    if (db_) sqlite3_close_v2(db_);
    lock_.reset();  // only once the database is closed
}

namespace {

void BindKey(sqlite3_stmt* stmt, std::string_view key) {
    // The key outlives the step; the statement is reset before we return.
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
}

// Rows edited by hand can hold anything; only values that fit their kind count.
std::optional<SaveValue> RowValue(sqlite3_stmt* stmt, int kindColumn) {
    const unsigned char* kindText = sqlite3_column_text(stmt, kindColumn);
    if (!kindText) return std::nullopt;
    std::optional<ValueKind> kind = KindFromName(reinterpret_cast<const char*>(kindText));
    if (!kind) return std::nullopt;
    int type = sqlite3_column_type(stmt, kindColumn + 1);
    switch (*kind) {
        case ValueKind::Int: {
            if (type != SQLITE_INTEGER) return std::nullopt;
            sqlite3_int64 v = sqlite3_column_int64(stmt, kindColumn + 1);
            if (v < std::numeric_limits<std::int32_t>::min() ||
                v > std::numeric_limits<std::int32_t>::max()) {
                return std::nullopt;
            }
            return SaveValue(static_cast<std::int32_t>(v));
        }
        case ValueKind::Float: {
            if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return std::nullopt;
            double v = sqlite3_column_double(stmt, kindColumn + 1);
            if (std::isfinite(v) && std::fabs(v) > FLT_MAX) return std::nullopt;
            return SaveValue(static_cast<float>(v));
        }
        case ValueKind::Bool: {
            if (type != SQLITE_INTEGER) return std::nullopt;
            sqlite3_int64 v = sqlite3_column_int64(stmt, kindColumn + 1);
            if (v != 0 && v != 1) return std::nullopt;
            return SaveValue(v == 1);
        }
    }
    return std::nullopt;
}

}  // namespace

bool SqliteStore::Load(sqlite3_stmt* stmt) {
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const unsigned char* keyText = sqlite3_column_text(stmt, 0);
        std::string key;
        if (keyText) {
            key.assign(reinterpret_cast<const char*>(keyText),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
        }
        values_[std::move(key)] = RowValue(stmt, 1);
    }
    return rc == SQLITE_DONE;
}

bool SqliteStore::Contains(std::string_view key) const { return values_.find(key) != values_.end(); }

std::optional<SaveValue> SqliteStore::Read(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (!it->second) {
        Log::Error("save: the value under \"" + std::string(key) +
                   "\" does not fit its kind; using the default");
    }
    return it->second;
}

bool SqliteStore::Write(std::string_view key, const SaveValue& value) {
    BindKey(setStmt_, key);
    sqlite3_bind_text(setStmt_, 2, KindName(KindOf(value)), -1, SQLITE_STATIC);
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
        sqlite3_bind_int64(setStmt_, 3, *i);
    } else if (const auto* f = std::get_if<float>(&value)) {
        sqlite3_bind_double(setStmt_, 3, *f);
    } else {
        sqlite3_bind_int64(setStmt_, 3, std::get<bool>(value) ? 1 : 0);
    }
    // No transaction is ever open, so this step is a whole commit.
    int rc = sqlite3_step(setStmt_);
    sqlite3_reset(setStmt_);
    if (rc != SQLITE_DONE) {
        Log::Error("save: storing \"" + std::string(key) + "\" failed: " + sqlite3_errmsg(db_));
        return false;
    }
    values_.insert_or_assign(std::string(key), value);
    return true;
}

std::vector<SaveEntry> SqliteStore::Entries() const {
    std::vector<SaveEntry> entries;
    entries.reserve(values_.size());
    for (const auto& [key, value] : values_) {
        if (value) {
            entries.push_back({key, *value});
        } else {
            Log::Error("save: skipping \"" + key + "\": its value does not fit its kind");
        }
    }
    return entries;
}

bool SqliteStore::Checkpoint() {
    int logFrames = 0;
    int copiedFrames = 0;
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames,
                                       &copiedFrames);
    if (rc != SQLITE_OK) {
        Log::Error(std::string("save: checkpoint failed: ") + sqlite3_errmsg(db_));
        return false;
    }
    // Once everything is copied, the next commit rewinds the log and must sync its
    // header first. Committing a no-op now puts that sync in the scene load instead
    // of in the player's next purchase.
    if (logFrames > 0 && copiedFrames == logFrames) {
        rc = sqlite3_step(rewindStmt_);
        sqlite3_reset(rewindStmt_);
        if (rc != SQLITE_DONE) {
            Log::Error(std::string("save: rewinding the log failed: ") + sqlite3_errmsg(db_));
            return false;
        }
    }
    return true;
}

}  // namespace engine
