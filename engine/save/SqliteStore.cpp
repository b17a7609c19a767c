#include "engine/save/SqliteStore.h"

#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL "
    "CHECK (kind IN ('int','float','bool')), value NOT NULL)";

// Sidecar files SQLite keeps next to a database; they travel with it when it is
// moved aside, so the fresh save never replays an old log into itself.
constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};

// The in-file wait at open when someone holds a write lock (the sqlite3 tool,
// say): long enough to ride out a short edit. Once open, a commit never waits:
// it fails at once and the caller tries again in a later frame.
constexpr int kOpenBusyTimeoutMs = 250;

enum class Verdict { Ok, Damaged, Failed, OtherLayout };

struct Attempt {
    Verdict verdict = Verdict::Failed;
    std::string reason;
};

bool IsDamageCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

Verdict Classify(int rc) {
    return IsDamageCode(rc) ? Verdict::Damaged : Verdict::Failed;
}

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

std::string ErrnoText(int err) {
    return std::strerror(err);
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Empty when the file has no prefs table or one of our layout; otherwise what
// differs. A value column with a declared type would convert what it is given
// (TEXT turns every number into text), so only an untyped one will do.
std::string LayoutProblem(sqlite3* db, bool* hasTable) {
    struct Column {
        const char* name;
        const char* type;
    };
    constexpr Column kColumns[] = {{"KEY", "TEXT"}, {"KIND", "TEXT"}, {"VALUE", ""}};
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name, type, pk FROM pragma_table_info('prefs')", -1, &stmt,
                           nullptr) != SQLITE_OK)
        return std::string("its columns cannot be read: ") + sqlite3_errmsg(db);
    std::string problem;
    size_t n = 0;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW && problem.empty()) {
        auto text = [&](int col) {
            const unsigned char* t = sqlite3_column_text(stmt, col);
            return Upper(t ? reinterpret_cast<const char*>(t) : "");
        };
        const std::string name = text(0), type = text(1);
        if (n >= std::size(kColumns)) {
            problem = "an extra column " + name;
        } else if (name != kColumns[n].name) {
            problem = "column " + std::to_string(n + 1) + " is " + name + ", expected " +
                      kColumns[n].name;
        } else if (type != kColumns[n].type) {
            problem = "column " + name + " is typed '" + type + "', expected " +
                      (*kColumns[n].type ? std::string("'") + kColumns[n].type + "'" : "no type");
        } else if (n == 0 && sqlite3_column_int(stmt, 2) != 1) {
            problem = "column KEY is not the primary key";
        }
        ++n;
    }
    if (problem.empty() && rc != SQLITE_DONE && rc != SQLITE_ROW)
        problem = std::string("its columns cannot be read: ") + sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    if (hasTable) *hasTable = n > 0;
    if (problem.empty() && n > 0 && n < std::size(kColumns))
        problem = "only " + std::to_string(n) + " columns";
    return problem;
}

// The path every running copy agrees on: absolute, and through any symbolic
// links, so the log and the damaged copies go beside the real file.
bool ResolvePath(const std::string& requested, std::string& path, std::string& error) {
    if (requested.empty()) {
        error = "save: no save file path";
        return false;
    }
    std::error_code ec;
    fs::path absolute = fs::absolute(requested, ec);
    if (ec) {
        error = "save: bad save path " + requested + ": " + ec.message();
        return false;
    }
    fs::path resolved = fs::weakly_canonical(absolute, ec);
    path = (ec ? absolute : resolved).lexically_normal().string();
    return true;
}

// Whether the file's header asks for a log (write and read versions 2, bytes 18
// and 19): only such a file makes a reader create a log and an index.
bool HeaderSaysWal(const std::string& path) {
    char header[20] = {};
    std::ifstream in(path, std::ios::binary);
    return in.read(header, sizeof header) && header[18] == 2 && header[19] == 2;
}

// Whether a log beside the file holds anything; one that cannot be looked at
// counts as holding commits.
bool LogHasCommits(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path + "-wal", ec);
    if (ec) return ec != std::errc::no_such_file_or_directory;
    return size > 0;
}

// "file://" + the absolute path, every byte outside the plain ones escaped,
// + "?immutable=1": the file read as one that cannot change, with no log, no
// shared-memory index and no locks.
std::string ImmutableUri(const std::string& path) {
    std::string uri = "file://";
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += ch;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        }
    }
    return uri + "?immutable=1";
}

}  // namespace

namespace {

// Opens the file and sets it up; on failure closes everything it opened.
Attempt Connect(const std::string& path, sqlite3** out) {
    sqlite3* db = nullptr;
    // The path is always absolute here, so no name is taken as ":memory:" or a URI.
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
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
    sqlite3_busy_timeout(db, kOpenBusyTimeoutMs);

    std::string check;
    rc = RunScalar(db, "PRAGMA quick_check", &check);
    if (rc != SQLITE_OK) return fail(rc, "integrity check");
    if (check != "ok") {
        Attempt a{Verdict::Damaged, "integrity check: " + check};
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close_v2(db);
        return a;
    }
    // Before anything writes to it: a database of something else stays as found.
    if (std::string problem = LayoutProblem(db, nullptr); !problem.empty()) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close_v2(db);
        return {Verdict::OtherLayout, problem};
    }
    std::string mode;
    rc = RunScalar(db, "PRAGMA journal_mode=WAL", &mode);
    if (rc != SQLITE_OK) return fail(rc, "journal mode");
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
    std::string path;
    if (!ResolvePath(requested, path, result.message)) return result;
    std::error_code ec;
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) {
        fs::create_directories(parent, ec);
        if (ec) {
            result.message = "save: cannot create the folder of " + path + ": " + ec.message();
            return result;
        }
    }

    std::unique_ptr<SqliteStore> store(new SqliteStore());
    store->path_ = path;

    // The lock is on the database file itself, so a second copy reaching it
    // through a link meets it too; the sqlite3 tool can still read the file.
    auto lock = [&](std::string& error) {
        SaveFileLock::Result r = store->lock_->Acquire(path, true, error);
        if (r == SaveFileLock::Result::InUse) {
            result.status = OpenStatus::Locked;
            result.message = "save: " + path + " is in use by another running copy of the game";
        } else if (r != SaveFileLock::Result::Held) {
            result.message = "save: " + error;
        }
        return r == SaveFileLock::Result::Held;
    };
    std::string lockError;
    if (!lock(lockError)) return result;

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
        // Our lock went with the damaged file: lock the fresh one before using it.
        if (!lock(lockError)) return result;
        attempt = Connect(path, &store->db_);
        if (attempt.verdict == Verdict::Ok) result.status = OpenStatus::Recovered;
    } else if (attempt.verdict == Verdict::Ok) {
        result.status = OpenStatus::Ok;
    }
    if (attempt.verdict == Verdict::OtherLayout) {
        result.status = OpenStatus::Failed;
        result.movedTo.clear();
        result.message =
            "save: " + path + " holds a prefs table of another layout (" + attempt.reason + ")";
        return result;
    }
    if (attempt.verdict != Verdict::Ok) {
        result.status = OpenStatus::Failed;
        result.message = "save: cannot open " + path + " (" + attempt.reason + ")";
        return result;
    }

    auto refuse = [&](const std::string& why) {
        // A healthy database of something else: left in place rather than moved.
        result.status = OpenStatus::Failed;
        result.store.reset();
        result.movedTo.clear();
        result.message = "save: " + path + " holds a prefs table of another layout (" + why + ")";
        return std::move(result);
    };
    std::string prepareError;
    if (!store->PrepareWrites(prepareError)) return refuse(prepareError);

    sqlite3_stmt* loadStmt = nullptr;
    if (sqlite3_prepare_v2(store->db_, "SELECT key, kind, value FROM prefs", -1, &loadStmt,
                           nullptr) != SQLITE_OK ||
        !store->Load(loadStmt)) {
        result.status = OpenStatus::Failed;
        result.store.reset();
        result.message = "save: cannot read " + path + " (" + sqlite3_errmsg(store->db_) + ")";
        sqlite3_finalize(loadStmt);
        return result;
    }
    sqlite3_finalize(loadStmt);
    // From here on a busy file fails a commit at once instead of stalling a frame.
    sqlite3_busy_timeout(store->db_, 0);
    result.store = std::move(store);
    return result;
}

bool SqliteStore::PrepareWrites(std::string& error) {
    // Rewriting the header's user_version with its own value dirties one page,
    // which is all a log restart needs (a row rewritten unchanged writes nothing).
    std::string userVersion;
    RunScalar(db_, "PRAGMA user_version", &userVersion);
    std::string rewindSql =
        "PRAGMA user_version = " + std::to_string(std::strtoll(userVersion.c_str(), nullptr, 10));
    struct Prepared {
        const char* sql;
        sqlite3_stmt** stmt;
    };
    const Prepared statements[] = {
        {"INSERT INTO prefs(key, kind, value) VALUES (?1, ?2, ?3) "
         "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
         &setStmt_},
        // IMMEDIATE takes the write lock first, so a busy file fails before any row.
        {"BEGIN IMMEDIATE", &beginStmt_},
        {"COMMIT", &commitStmt_},
        {"ROLLBACK", &rollbackStmt_},
        {rewindSql.c_str(), &rewindStmt_},
    };
    for (const Prepared& p : statements) {
        if (sqlite3_prepare_v3(db_, p.sql, -1, SQLITE_PREPARE_PERSISTENT, p.stmt, nullptr) !=
            SQLITE_OK) {
            error = sqlite3_errmsg(db_);
            return false;
        }
    }
    return true;
}

OpenResult SqliteStore::OpenForReading(const std::string& requested) {
    OpenResult result;
    std::string path;
    if (!ResolvePath(requested, path, result.message)) return result;
    std::unique_ptr<SqliteStore> store(new SqliteStore());
    store->path_ = path;
    store->readOnly_ = true;

    std::string error;
    switch (store->lock_->Acquire(path, false, error)) {
        case SaveFileLock::Result::Held:
            break;
        case SaveFileLock::Result::Missing:
            // No save yet reads as an empty one; nothing is created for it.
            result.status = OpenStatus::Ok;
            result.store = std::move(store);
            return result;
        case SaveFileLock::Result::InUse:
            result.status = OpenStatus::Locked;
            result.message = "save: " + path + " is in use by another running copy of the game";
            return result;
        case SaveFileLock::Result::Failed:
            result.message = "save: " + error;
            return result;
    }
    // A file in WAL mode read the ordinary way makes SQLite create the log and
    // its shared-memory index when they are missing, and a read-only connection
    // never removes them again. With no commits in a log beside it, the file
    // alone is the whole save, so it is read as immutable: SQLite then opens
    // nothing else. A log holding commits is read as SQLite reads any log.
    // Should a log fill while the file is read (the sqlite3 tool writing to it),
    // the read is made again the ordinary way.
    // (A file in the rollback journal mode creates nothing and is read with
    // SQLite's locks as ever.)
    bool immutable = HeaderSaysWal(path) && !LogHasCommits(path);
    for (;;) {
        std::string what;
        OpenStatus status = ReadOnce(*store, path, immutable, what);
        if (immutable && LogHasCommits(path)) {
            sqlite3_close_v2(store->db_);
            store->db_ = nullptr;
            store->values_.clear();
            immutable = false;
            continue;
        }
        result.status = status;
        if (status != OpenStatus::Ok) {
            result.message = "save: " + path +
                             (status == OpenStatus::Damaged ? " is damaged (" : " (") + what + ")";
            return result;
        }
        result.store = std::move(store);
        return result;
    }
}

OpenStatus SqliteStore::ReadOnce(SqliteStore& store, const std::string& path, bool immutable,
                                 std::string& what) {
    sqlite3* db = nullptr;
    const std::string name = immutable ? ImmutableUri(path) : path;
    const int flags = SQLITE_OPEN_READONLY | (immutable ? SQLITE_OPEN_URI : 0);
    int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    store.db_ = db;
    auto verdict = [](int code) {
        return Classify(code) == Verdict::Damaged ? OpenStatus::Damaged : OpenStatus::Failed;
    };
    if (rc != SQLITE_OK) {
        what = std::string("open: ") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        return verdict(rc);
    }
    sqlite3_extended_result_codes(db, 1);
    // A closing reader must not fold or delete the log of a file it only looks at.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db, kOpenBusyTimeoutMs);
    std::string check;
    rc = RunScalar(db, "PRAGMA quick_check", &check);
    if (rc != SQLITE_OK) {
        what = std::string("integrity check: ") + sqlite3_errmsg(db);
        return verdict(rc);
    }
    if (check != "ok") {
        what = "integrity check: " + check;
        return OpenStatus::Damaged;
    }
    bool hasTable = false;
    if (std::string problem = LayoutProblem(db, &hasTable); !problem.empty()) {
        what = "a prefs table of another layout: " + problem;
        return OpenStatus::Failed;
    }
    if (hasTable) {
        sqlite3_stmt* loadStmt = nullptr;
        bool loaded = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &loadStmt,
                                         nullptr) == SQLITE_OK &&
                      store.Load(loadStmt);
        sqlite3_finalize(loadStmt);
        if (!loaded) {
            what = std::string("read: ") + sqlite3_errmsg(db);
            return OpenStatus::Failed;
        }
    }
    return OpenStatus::Ok;
}

SqliteStore::~SqliteStore() {
    for (sqlite3_stmt* stmt : {setStmt_, beginStmt_, commitStmt_, rollbackStmt_, rewindStmt_})
        sqlite3_finalize(stmt);
    if (db_) sqlite3_close_v2(db_);
    // lock_ goes last, after the file is closed.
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

bool SqliteStore::Contains(std::string_view key) const {
    return values_.find(key) != values_.end();
}

std::optional<SaveValue> SqliteStore::Read(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (!it->second) {
        Log::Error("save: the value under \"" + std::string(key) +
                   "\" does not fit its kind; using the default");
    }
    return it->second;
}

int SqliteStore::StepSet(const SaveEntry& entry) {
    BindKey(setStmt_, entry.key);
    sqlite3_bind_text(setStmt_, 2, KindName(KindOf(entry.value)), -1, SQLITE_STATIC);
    if (const auto* i = std::get_if<std::int32_t>(&entry.value)) {
        sqlite3_bind_int64(setStmt_, 3, *i);
    } else if (const auto* f = std::get_if<float>(&entry.value)) {
        sqlite3_bind_double(setStmt_, 3, *f);
    } else {
        sqlite3_bind_int64(setStmt_, 3, std::get<bool>(entry.value) ? 1 : 0);
    }
    int rc = sqlite3_step(setStmt_);
    sqlite3_reset(setStmt_);
    return rc;
}

namespace {

int Step(sqlite3_stmt* stmt) {
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    return rc;
}

std::string KeyList(std::span<const SaveEntry> entries) {
    std::string keys;
    for (const SaveEntry& e : entries) keys += (keys.empty() ? "\"" : ", \"") + e.key + "\"";
    return keys;
}

}  // namespace

bool SqliteStore::Apply(std::span<const SaveEntry> entries) {
    if (readOnly_ || !db_) {
        Log::Error("save: " + path_ + " is open for reading only; " + KeyList(entries) +
                   " not stored");
        return false;
    }
    if (entries.size() == 1) {
        // No transaction is open, so this one step is a whole commit.
        if (StepSet(entries[0]) != SQLITE_DONE) {
            Log::Error("save: storing \"" + entries[0].key + "\" failed: " + sqlite3_errmsg(db_));
            return false;
        }
    } else {
        int rc = Step(beginStmt_);
        const SaveEntry* failedAt = nullptr;
        for (size_t i = 0; rc == SQLITE_DONE && i < entries.size(); ++i) {
            rc = StepSet(entries[i]);
            if (rc != SQLITE_DONE) failedAt = &entries[i];
        }
        if (rc == SQLITE_DONE) rc = Step(commitStmt_);
        if (rc != SQLITE_DONE) {
            std::string why = sqlite3_errmsg(db_);
            // A failed COMMIT can leave the transaction open; nothing of it may stay.
            if (!sqlite3_get_autocommit(db_)) Step(rollbackStmt_);
            Log::Error("save: storing " + KeyList(entries) + " together failed" +
                       (failedAt ? " at \"" + failedAt->key + "\"" : std::string()) + ": " + why +
                       "; none of them is stored");
            return false;
        }
    }
    for (const SaveEntry& e : entries) values_.insert_or_assign(e.key, e.value);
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
    if (readOnly_ || !db_) return true;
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
