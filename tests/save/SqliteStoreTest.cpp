// The SQLite file itself: its layout, hand edits, damage, locking, killed processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>

#include "engine/core/Log.h"
#include "engine/save/SavePath.h"
#include "engine/save/SqliteStore.h"
#include "tests/save/FaultyVfs.h"
#include "tests/save/SaveTestDir.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A missing file reads as an empty string, so a comparison with expected text also fails when the
// file is not there.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces the whole file; the temporary stream is flushed and closed before the function returns.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A second, plain connection: what the sqlite3 tool would see and do.
class RawDb {
public:
    // Makes the database when the path has none, which several tests use to build one by hand. A
    // failed open is not reported here but shows in the text of the next Query.
    explicit RawDb(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
    ~RawDb() { sqlite3_close(db_); }
    // First column of the first row, or "<error: ...>".
    std::string Query(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        // Prepares the first statement of the text and ignores the rest, so a script has to be
        // split into one Query per statement.
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            return std::string("<error: ") + sqlite3_errmsg(db_) + ">";
        }
        // A single step runs a statement without result rows to its end, so this also serves for
        // inserts and schema changes. Success without a row gives an empty string.
        int rc = sqlite3_step(stmt);
        std::string value;
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            value = text ? reinterpret_cast<const char*>(text) : "<null>";
        } else if (rc != SQLITE_DONE) {
            value = std::string("<error: ") + sqlite3_errmsg(db_) + ">";
        }
        // A statement left unfinalized would keep sqlite3_close in the destructor from closing the
        // connection.
        sqlite3_finalize(stmt);
        return value;
    }

private:
    sqlite3* db_ = nullptr;
};

class SqliteFile : public SaveTestDir {
protected:
    std::string Save() const { return PathOf("save.db"); }
    // Uses EXPECT because a function that returns a value can't hold an ASSERT; callers therefore
    // check the pointer before they use it. A Recovered result counts as a failure too, so no test
    // goes on with a silently replaced save.
    std::unique_ptr<SqliteStore> OpenOk(const std::string& path) {
        OpenResult r = SqliteStore::Open(path);
        EXPECT_EQ(r.status, OpenStatus::Ok) << r.message;
        return std::move(r.store);
    }
};

}  // namespace

TEST_F(SqliteFile, LayoutIsOneReadableTable) {
    {
        auto store = OpenOk(Save());
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->SetInt("stage", 3));
        ASSERT_TRUE(store->SetFloat("fillAmount", 0.25f));
        ASSERT_TRUE(store->SetBool("3isReview", true));
    }
    RawDb raw(Save());
    // SQLite keeps the text of the CREATE statement as it was given, so this pins the schema to
    // the letter, spacing included.
    EXPECT_EQ(raw.Query("SELECT sql FROM sqlite_master WHERE name = 'prefs'"),
              "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL "
              "CHECK (kind IN ('int','float','bool')), value NOT NULL)");
    // The index that SQLite makes for the text primary key has type 'index' and is not counted.
    EXPECT_EQ(raw.Query("SELECT count(*) FROM sqlite_master WHERE type = 'table'"), "1");
    // WAL mode is recorded in the file itself, which is why a second connection sees it.
    EXPECT_EQ(raw.Query("PRAGMA journal_mode"), "wal");
    // The value column has no declared type and so converts nothing: typeof shows what the store
    // really bound, an integer for ints and bools and a real for floats.
    EXPECT_EQ(raw.Query("SELECT kind || '|' || typeof(value) || '|' || value FROM prefs "
                        "WHERE key = 'stage'"),
              "int|integer|3");
    EXPECT_EQ(raw.Query("SELECT kind || '|' || typeof(value) || '|' || value FROM prefs "
                        "WHERE key = 'fillAmount'"),
              "float|real|0.25");
    EXPECT_EQ(raw.Query("SELECT kind || '|' || typeof(value) || '|' || value FROM prefs "
                        "WHERE key = '3isReview'"),
              "bool|integer|1");
}

TEST_F(SqliteFile, HandEditsReadByTheirKind) {
    struct Edit {
        const char* sql;
        const char* key;
        std::optional<SaveValue> expected;  // nothing: every read gives its default
    };
    const Edit edits[] = {
        {"INSERT INTO prefs VALUES('a', 'float', 2)", "a",
         2.0f},  // the sqlite3 tool keeps 2 an integer
        {"INSERT INTO prefs VALUES('b', 'int', 'many')", "b", std::nullopt},
        {"INSERT INTO prefs VALUES('c', 'int', 1099511627776)", "c", std::nullopt},
        {"INSERT INTO prefs VALUES('d', 'bool', 5)", "d", std::nullopt},
        {"INSERT INTO prefs VALUES('e', 'bool', 0)", "e", false},
        {"INSERT INTO prefs VALUES('f', 'float', 1e300)", "f", std::nullopt},
        {"INSERT INTO prefs VALUES('g', 'int', 2.5)", "g", std::nullopt},
    };
    // Opening and closing once makes the table that the hand edits go into.
    OpenOk(Save()).reset();
    {
        RawDb raw(Save());
        // An empty answer is success here; a refused insert would return its error text.
        for (const Edit& e : edits) ASSERT_EQ(raw.Query(e.sql), "") << e.sql;
        EXPECT_NE(raw.Query("INSERT INTO prefs VALUES('h', 'text', 1)").find("CHECK"),
                  std::string::npos);
    }
    auto store = OpenOk(Save());
    ASSERT_TRUE(store);
    LogCapture log;
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.sql);
        EXPECT_TRUE(store->HasKey(e.key));  // presence holds whatever the value
        EXPECT_EQ(store->Get(e.key), e.expected);
        if (!e.expected) {
            // The unfit rows, for example 1099511627776 (2 to the 40th, too big for an int32) or a
            // bool of 5, must give the default even when asked for by the kind they claim.
            EXPECT_EQ(store->GetInt(e.key, -1), -1);
            EXPECT_EQ(store->GetFloat(e.key, -1.0f), -1.0f);
            EXPECT_TRUE(store->GetBool(e.key, true));
            EXPECT_FALSE(store->GetBool(e.key, false));
        }
    }
    EXPECT_TRUE(AnyErrorHas(log, "\"b\" does not fit its kind"));
    // Entries leaves out the five rows that don't fit their kind, although HasKey found them
    // above.
    EXPECT_EQ(store->Entries().size(), 2u);  // a and e
}

namespace {

std::string RandomBytes(std::size_t n) {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(1234);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    return bytes;
}

// A real save with enough rows to span many pages, cut short.
std::string TruncatedSave(const std::string& scratch, double keep) {
    {
        // The inner scope closes the connection before the file is read back.
        RawDb raw(scratch);
        raw.Query(
            "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, "
            "value NOT NULL)");
        raw.Query(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
            "INSERT INTO prefs SELECT 'character number ' || i, 'bool', 1 FROM n");
    }
    std::string bytes = ReadBytes(scratch);
    // With 0.5 the header survives and still tells of pages that are gone; with 1.0 the whole file
    // is returned.
    return bytes.substr(0, static_cast<std::size_t>(bytes.size() * keep));
}

}  // namespace

TEST_F(SqliteFile, DamagedFilesAreMovedAsideAndTheGameStartsFresh) {
    struct Damage {
        const char* label;
        std::function<std::string()> bytes;
    };
    const Damage damages[] = {
        {"random bytes", [] { return RandomBytes(8192); }},
        {"text file", [] { return std::string("coin=100\nstage=4\n"); }},
        {"truncated to half", [&] { return TruncatedSave(PathOf("scratch1.db"), 0.5); }},
        {"cut inside the header",
         [&] { return TruncatedSave(PathOf("scratch2.db"), 1.0).substr(0, 60); }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.label);
        // Each label gets a folder of its own, so files moved aside in one case can't be met by
        // the next.
        std::string path = PathOf(std::string(d.label) + "/save.db");
        fs::create_directories(fs::path(path).parent_path());
        std::string original = d.bytes();
        WriteBytes(path, original);
        // A log beside the save belongs to the damaged file. It has to move along with it, so that
        // the evidence stays together and the fresh save doesn't start next to a foreign log.
        WriteBytes(path + "-wal", "leftover log");

        LogCapture log;
        OpenResult r = SqliteStore::Open(path);
        ASSERT_EQ(r.status, OpenStatus::Recovered) << r.message;
        ASSERT_TRUE(r.store);
        // rfind with position 0 can match at the very start alone, so this is a starts-with test.
        EXPECT_EQ(r.movedTo.rfind(path + ".damaged-", 0), 0u) << r.movedTo;
        EXPECT_EQ(log.Errors().size(), 1u);
        EXPECT_TRUE(AnyErrorHas(log, r.movedTo));
        EXPECT_EQ(ReadBytes(r.movedTo), original);
        EXPECT_EQ(ReadBytes(r.movedTo + "-wal"), "leftover log");

        EXPECT_TRUE(r.store->Entries().empty());
        EXPECT_EQ(r.store->GetInt("stage", 1), 1);
        ASSERT_TRUE(r.store->SetInt("stage", 2));
        // The lock has to be given up before the same path is opened again.
        r.store.reset();
        auto again = OpenOk(path);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->GetInt("stage", 1), 2);
    }
}

TEST_F(SqliteFile, SecondDamageInTheSameSecondKeepsTheFirst) {
    WriteBytes(Save(), "first damaged save");
    OpenResult first = SqliteStore::Open(Save());
    ASSERT_EQ(first.status, OpenStatus::Recovered);
    // Without this the next open would be Locked. The path now holds a good fresh save, which the
    // following write replaces with new junk.
    first.store.reset();
    WriteBytes(Save(), "second damaged save");
    OpenResult second = SqliteStore::Open(Save());
    ASSERT_EQ(second.status, OpenStatus::Recovered);
    // The second move has to find a free name; taking the first one's name would destroy the save
    // kept there.
    EXPECT_NE(first.movedTo, second.movedTo);
    EXPECT_EQ(ReadBytes(first.movedTo), "first damaged save");
    EXPECT_EQ(ReadBytes(second.movedTo), "second damaged save");
}

TEST_F(SqliteFile, SecondCopyIsRefusedWhileTheFirstRuns) {
    auto first = OpenOk(Save());
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->SetInt("coin", 10));
    // Both stores live in one process, where plain POSIX record locks don't conflict with each
    // other, so the refusal must hold within a process as well as between two.
    OpenResult second = SqliteStore::Open(Save());
    EXPECT_EQ(second.status, OpenStatus::Locked);
    EXPECT_FALSE(second.store);
    EXPECT_NE(second.message.find(Save()), std::string::npos);
    EXPECT_NE(second.message.find("another running copy"), std::string::npos);
    EXPECT_EQ(first->GetInt("coin", 0), 10);  // the refused open touched nothing
    first.reset();
    auto third = OpenOk(Save());
    ASSERT_TRUE(third);
    EXPECT_EQ(third->GetInt("coin", 0), 10);
}

TEST_F(SqliteFile, UnusablePathsFailWithoutTouchingAnything) {
    // The inner folder is there to be missed: an open that moved or replaced the directory would
    // take it away.
    fs::create_directories(PathOf("folder/inside"));
    OpenResult dir = SqliteStore::Open(PathOf("folder"));
    EXPECT_EQ(dir.status, OpenStatus::Failed);
    EXPECT_FALSE(dir.store);
    EXPECT_TRUE(fs::is_directory(PathOf("folder/inside")));

    WriteBytes(PathOf("plainfile"), "x");
    // A plain file stands where a folder is needed, so the parent can't be created, and the file
    // must not be removed to make room.
    OpenResult under = SqliteStore::Open(PathOf("plainfile/save.db"));
    EXPECT_EQ(under.status, OpenStatus::Failed);
    EXPECT_EQ(ReadBytes(PathOf("plainfile")), "x");

    EXPECT_EQ(SqliteStore::Open("").status, OpenStatus::Failed);

    // A healthy database of something else is not ours to move.
    RawDb(PathOf("other.db")).Query("CREATE TABLE prefs(name TEXT)");
    // The file is sound SQLite but its prefs table has other columns. That is Failed rather than
    // Recovered, since recovery would move another program's data.
    OpenResult other = SqliteStore::Open(PathOf("other.db"));
    EXPECT_EQ(other.status, OpenStatus::Failed);
    EXPECT_EQ(RawDb(PathOf("other.db")).Query("SELECT sql FROM sqlite_master"),
              "CREATE TABLE prefs(name TEXT)");
    for (const auto& entry : fs::directory_iterator(dir_)) {
        EXPECT_EQ(entry.path().string().find("damaged"), std::string::npos) << entry.path();
    }
}

TEST_F(SqliteFile, ReadOnlySaveFailsAtOpen) {
    // Root ignores the permission bits, so the open would succeed and the test would say nothing.
    if (geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
    // The save has to exist and be closed before its permissions are taken away.
    OpenOk(Save()).reset();
    fs::permissions(Save(), fs::perms::owner_read);
    OpenResult r = SqliteStore::Open(Save());
    EXPECT_EQ(r.status, OpenStatus::Failed);
    EXPECT_NE(r.message.find("read-only"), std::string::npos) << r.message;
}

TEST_F(SqliteFile, CreatesMissingFolders) {
    std::string path = PathOf("a/b/c/save.db");
    auto store = OpenOk(path);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->SetInt("coin", 1));
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(SqliteFile, OddNamesAreAlwaysFiles) {
    // SQLite gives ":memory:" and "file:" names special meaning; a save must never
    // silently live in memory.
    struct CwdGuard {
        // The working directory belongs to the whole process. The destructor puts it back even
        // when an assertion leaves the test early, and does so before TearDown deletes the folder.
        fs::path before = fs::current_path();
        ~CwdGuard() { fs::current_path(before); }
    } guard;
    // Both names are relative, so the files they make land in the test's folder.
    fs::current_path(dir_);
    for (const char* name : {":memory:", "file:x.db?mode=memory"}) {
        SCOPED_TRACE(name);
        {
            auto store = OpenOk(name);
            ASSERT_TRUE(store);
            ASSERT_TRUE(store->SetInt("coin", 77));
        }
        // The name must exist literally, question mark included; the reopen below then shows that
        // the value came from disk and not from memory.
        EXPECT_TRUE(fs::exists(dir_ / name));
        auto again = OpenOk(name);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->GetInt("coin", 0), 77);
    }
}

TEST_F(SqliteFile, AcknowledgedSetsSurviveSigkill) {
    int ack[2];
    ASSERT_EQ(pipe(ack), 0);
    // The fork comes before this test opens a store, because a SQLite connection must not be
    // carried into a child process.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ack[0]);
        OpenResult r = SqliteStore::Open(Save());
        SaveBatch stageEnd;
        stageEnd.SetInt("stage", 4);
        stageEnd.SetInt("coin", 1234);
        // The batch overwrites the coin of 1 with 1234, so the value read later also tells that
        // the commit after the first set survived.
        bool ok = r.store && r.store->SetInt("coin", 1) && r.store->Commit(stageEnd) &&
                  r.store->SetFloat("fillAmount", 0.75f) && r.store->SetBool("Momo", false);
        char c = ok ? 'y' : 'n';
        // The byte is sent after the last set has returned, so whatever the parent looks for has
        // been acknowledged. _exit leaves without running the test framework's cleanup in the
        // child.
        if (write(ack[1], &c, 1) != 1) _exit(1);
        for (;;) pause();  // killed here, with no chance to close the database
    }
    // The parent must drop its own writing end: if the child died before writing, the read would
    // otherwise wait for good instead of returning 0 and failing the assertion.
    close(ack[1]);
    char c = 0;
    ASSERT_EQ(read(ack[0], &c, 1), 1);
    close(ack[0]);
    kill(child, SIGKILL);
    int status = 0;
    // Waiting makes sure that the child is gone, and its lock with it, before the save is opened
    // again.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Checked after the child has been reaped, so a child that reported 'n' isn't left behind.
    ASSERT_EQ(c, 'y');
    ASSERT_GT(fs::file_size(Save() + "-wal"), 0u);  // nothing was folded in by a clean close

    auto store = OpenOk(Save());  // the dead copy's lock went with it
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("coin", 0), 1234);
    EXPECT_EQ(store->GetInt("stage", 0), 4);
    EXPECT_EQ(store->GetFloat("fillAmount", 0.0f), 0.75f);
    EXPECT_TRUE(store->HasKey("Momo"));
}

TEST_F(SqliteFile, WritesStayInTheLogUntilCheckpoint) {
    // More commits than SQLite's usual automatic threshold (1000 pages).
    RawDb(Save()).Query("PRAGMA user_version = 7");  // the restart after it must keep this
    auto store = OpenOk(Save());
    ASSERT_TRUE(store);
    // Each set is a commit of its own and adds at least one page to the log, so 1200 of them pass
    // the threshold of 1000.
    for (int i = 0; i < 1200; ++i) ASSERT_TRUE(store->SetInt("coin", i));

    // The copy gets a new name and so has no log beside it; what it shows is exactly what has
    // reached the main file. Each call needs a fresh name, as copy_file fails on an existing
    // target.
    auto mainFileRows = [&](const char* copyName) {
        fs::copy_file(Save(), PathOf(copyName));  // the main file alone, without its log
        return RawDb(PathOf(copyName)).Query("SELECT count(*) FROM prefs");
    };
    // The query has to answer with an error text, here because the copied file doesn't know the
    // table.
    EXPECT_EQ(mainFileRows("before.db").rfind("<error", 0), 0u);  // not even the table yet
    ASSERT_TRUE(store->Checkpoint());
    // The 1200 sets went to one key, so the checkpointed file holds a single row.
    EXPECT_EQ(mainFileRows("after.db"), "1");
    ASSERT_TRUE(store->SetInt("coin", 5));
    ASSERT_TRUE(store->Checkpoint());
    store.reset();
    RawDb raw(Save());
    EXPECT_EQ(raw.Query("SELECT value FROM prefs WHERE key = 'coin'"), "5");
    EXPECT_EQ(raw.Query("PRAGMA user_version"), "7");
}

namespace {

// Every file of a folder with its bytes, to show that nothing changed.
std::map<std::string, std::string> FolderBytes(const fs::path& dir) {
    // Keyed by path relative to the folder, so that snapshots can be compared by name. Folders
    // themselves are not recorded, so an empty one made meanwhile would not show.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            files[fs::relative(e.path(), dir).string()] = ReadBytes(e.path().string());
    return files;
}

}  // namespace

TEST_F(SqliteFile, ABatchIsStoredWholeOrNotAtAll) {
    // Declared before the stores so that it is the default layer when they open and is destroyed
    // after they have closed.
    save_test::FaultyVfs vfs;
    struct Fault {
        const char* label;
        // Both get the second connection: a fault may sit in the database or in a transaction
        // which that connection has to end itself.
        std::function<void(RawDb&)> on, off;
    };
    const Fault faults[] = {
        {"a row refused half-way",
         [](RawDb& raw) {
             // RAISE(ABORT) undoes the failing statement but leaves the surrounding transaction
             // open, with rows written before it still in place. The store has to roll back by
             // itself for the batch to vanish.
             raw.Query(
                 "CREATE TRIGGER refuse BEFORE INSERT ON prefs WHEN NEW.key = 'coin' "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END");
         },
         [](RawDb& raw) { raw.Query("DROP TRIGGER refuse"); }},
        {"a full disk", [&](RawDb&) { vfs.SetFull(true); }, [&](RawDb&) { vfs.SetFull(false); }},
        {"another writer holding the file",
         [](RawDb& raw) {
             // BEGIN IMMEDIATE takes the write lock at once, so the commit under test finds the
             // file busy. The uncommitted row goes away with the ROLLBACK.
             raw.Query("BEGIN IMMEDIATE");
             raw.Query("INSERT INTO prefs VALUES('other', 'int', 1)");
         },
         [](RawDb& raw) { raw.Query("ROLLBACK"); }},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.label);
        fs::remove_all(PathOf(f.label));
        const std::string path = PathOf(std::string(f.label) + "/save.db");
        auto store = OpenOk(path);
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->SetInt("stage", 2));
        ASSERT_TRUE(store->SetInt("coin", 10));
        SaveBatch stageEnd;
        stageEnd.SetInt("stage", 3);
        stageEnd.SetFloat("fillAmount", 0.5f);
        stageEnd.SetInt("coin", 99);
        {
            // The scope closes the raw connection before the save is reopened, after the fault has
            // been lifted through it.
            RawDb raw(path);
            f.on(raw);
            LogCapture log;
            EXPECT_FALSE(store->Commit(stageEnd));
            EXPECT_TRUE(AnyErrorHas(log, "none of them is stored"))
                << ::testing::PrintToString(log.Errors());
            f.off(raw);
        }
        // Asked first of the store that failed, which must not show values it didn't keep, and
        // then of a fresh one, which shows what is in the file.
        EXPECT_EQ(store->GetInt("stage", 0), 2);
        EXPECT_FALSE(store->HasKey("fillAmount"));
        EXPECT_EQ(store->GetInt("coin", 0), 10);
        store.reset();
        {
            auto again = OpenOk(path);
            ASSERT_TRUE(again);
            EXPECT_EQ(again->GetInt("stage", 0), 2);
            EXPECT_FALSE(again->HasKey("fillAmount"));
            EXPECT_EQ(again->GetInt("coin", 0), 10);
            // With the fault gone the same batch goes in whole.
            ASSERT_TRUE(again->Commit(stageEnd));
        }
        // A new store again, so the values come from the file and not from the store that
        // committed them.
        auto last = OpenOk(path);
        ASSERT_TRUE(last);
        EXPECT_EQ(last->GetInt("stage", 0), 3);
        EXPECT_EQ(last->GetFloat("fillAmount", 0), 0.5f);
        EXPECT_EQ(last->GetInt("coin", 0), 99);
    }
}

TEST_F(SqliteFile, ASecondCopyIsRefusedWhateverPathReachesTheFile) {
    auto first = OpenOk(Save());
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->SetInt("coin", 10));
    fs::create_symlink(Save(), PathOf("link.db"));
    // A hard link is a second name of the same file with nothing to resolve, so comparing paths
    // can't detect it; the lock has to be tied to the file itself.
    fs::create_hard_link(Save(), PathOf("hard.db"));
    fs::create_directory_symlink(dir_, PathOf("folderlink"));
    // No folder "sub" exists, so the system could not follow the last path as written. It reaches
    // the save when the ".." is worked out on the text first.
    for (const std::string& other : {PathOf("link.db"), PathOf("hard.db"),
                                     PathOf("folderlink/save.db"), PathOf("./sub/../save.db")}) {
        SCOPED_TRACE(other);
        OpenResult second = SqliteStore::Open(other);
        EXPECT_EQ(second.status, OpenStatus::Locked) << second.message;
        EXPECT_FALSE(second.store);
        // Opening to look is refused too while another store holds the save.
        EXPECT_EQ(SqliteStore::OpenForReading(other).status, OpenStatus::Locked);
    }
    // The lock has to be free before the save can be opened through the link.
    first.reset();
    // A copy opened through the link keeps its log beside the real file, so a
    // later open through the real path sees every commit.
    {
        auto viaLink = OpenOk(PathOf("link.db"));
        ASSERT_TRUE(viaLink);
        ASSERT_TRUE(viaLink->SetInt("coin", 11));
        EXPECT_TRUE(fs::exists(Save() + "-wal"));
        EXPECT_FALSE(fs::exists(PathOf("link.db-wal")));
    }
    auto again = OpenOk(Save());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetInt("coin", 0), 11);
}

TEST_F(SqliteFile, AFreshSaveAfterDamageIsLockedToo) {
    WriteBytes(Save(), "not a database");
    // first keeps its store until the test ends, so the open below meets a live one.
    OpenResult first = SqliteStore::Open(Save());
    ASSERT_EQ(first.status, OpenStatus::Recovered);
    // The lock moved aside with the damaged file; the new one must hold its own.
    EXPECT_EQ(SqliteStore::Open(Save()).status, OpenStatus::Locked);
}

TEST_F(SqliteFile, LookingNeverChangesAFile) {
    // A healthy save whose last commits are still in its log, as a kill leaves it.
    const std::string source = PathOf("source/save.db");
    // This store stays open for the whole test on purpose: a clean close would fold the log into
    // the main file, and the case that copies both files would have no log to copy.
    auto running = OpenOk(source);
    ASSERT_TRUE(running);
    ASSERT_TRUE(running->SetInt("coin", 321));
    ASSERT_TRUE(running->SetFloat("fillAmount", 0.25f));
    // A save the game closed cleanly: its header asks for a log, and none is beside it.
    const std::string closed = PathOf("closed/save.db");
    {
        auto game = OpenOk(closed);
        ASSERT_TRUE(game);
        SaveBatch rows;
        // Enough rows for a file of many pages, so that cutting it after 4096 bytes really loses
        // data.
        for (int i = 0; i < 3000; ++i) rows.SetBool("character number " + std::to_string(i), true);
        ASSERT_TRUE(game->Commit(rows));
    }
    // Confirms that the close folded the log in and removed it; the "closed cleanly" cases rest on
    // that.
    ASSERT_FALSE(fs::exists(closed + "-wal"));
    const std::string closedBytes = ReadBytes(closed);
    // These two bytes of the header are the write and read versions of the format, and 2 in both
    // marks a WAL database.
    ASSERT_EQ(closedBytes.substr(18, 2), std::string("\2\2"));  // WAL mode
    struct Case {
        const char* label;
        std::function<void(const std::string&)> make;
        OpenStatus status;
        // Compared for cases that open with Ok; the others get no store to count.
        size_t entries;
        // SQLite builds the shared-memory index of a log it reads when none is
        // there; that index is not part of the save and holds nothing of the player's.
        bool indexMayAppear = false;
    };
    const Case cases[] = {
        // The folder's name holds what a file name in a URI must escape.
        {"closed cleanly, in 50% #2?", [&](const std::string& p) { fs::copy_file(closed, p); },
         OpenStatus::Ok, 3000},
        {"closed cleanly, an empty log beside",
         [&](const std::string& p) {
             fs::copy_file(closed, p);
             WriteBytes(p + "-wal", "");
         },
         OpenStatus::Ok, 3000},
        {"closed cleanly, then truncated",
         [&](const std::string& p) { WriteBytes(p, closedBytes.substr(0, 4096)); },
         OpenStatus::Damaged, 0},
        {"only the header of a closed save",
         [&](const std::string& p) { WriteBytes(p, closedBytes.substr(0, 100)); },
         OpenStatus::Damaged, 0},
        {"random bytes", [](const std::string& p) { WriteBytes(p, RandomBytes(8192)); },
         OpenStatus::Damaged, 0},
        {"text file", [](const std::string& p) { WriteBytes(p, "coin=100\n"); },
         OpenStatus::Damaged, 0},
        {"truncated",
         [&](const std::string& p) { WriteBytes(p, TruncatedSave(PathOf("scratch.db"), 0.5)); },
         OpenStatus::Damaged, 0},
        {"commits still in the log",
         [&](const std::string& p) {
             fs::copy_file(source, p);
             fs::copy_file(source + "-wal", p + "-wal");
         },
         OpenStatus::Ok, 2, true},
        {"value column typed TEXT",
         [](const std::string& p) {
             RawDb raw(p);
             raw.Query(
                 "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value "
                 "TEXT)");
             raw.Query("INSERT INTO prefs VALUES('coin', 'int', 5)");
         },
         OpenStatus::Failed, 0},
        {"no file at all", [](const std::string&) {}, OpenStatus::Ok, 0},
    };
    // A case builds its files, then the folder is recorded, opened for reading, closed and
    // recorded again, and both records must agree.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The label doubles as the folder name, which puts the '%', '#' and '?' of the first case
        // into the path.
        const fs::path folder = dir_ / "cases" / c.label;
        fs::create_directories(folder);
        const std::string path = (folder / "save.db").string();
        c.make(path);
        // Taken after make, so the files of the case itself don't count as changes.
        const auto before = FolderBytes(folder);
        OpenResult r = SqliteStore::OpenForReading(path);
        EXPECT_EQ(r.status, c.status) << r.message;
        if (c.status == OpenStatus::Ok) {
            // Holds for a missing file as well: it opens as an empty store, and the comparison
            // below proves that no file was made for it.
            ASSERT_TRUE(r.store);
            EXPECT_EQ(r.store->Entries().size(), c.entries);
            EXPECT_FALSE(r.store->SetInt("coin", 1));  // open for looking only
        } else {
            EXPECT_FALSE(r.store);
            EXPECT_NE(r.message.find(path), std::string::npos) << r.message;
        }
        // Closing comes before the second record because a close can write too, by folding in a
        // log or deleting it.
        r.store.reset();
        auto after = FolderBytes(folder);
        if (c.indexMayAppear) after.erase("save.db-shm");
        // Any file made beside the save (a log, an index) shows here too.
        auto names = [](const std::map<std::string, std::string>& files) {
            std::string list;
            for (const auto& f : files) list += " " + f.first;
            return list;
        };
        // Compares with == inside EXPECT_TRUE so that a failure prints file names and not the raw
        // bytes of whole databases.
        EXPECT_TRUE(after == before)
            << "a file changed or was made; before:" << names(before) << "; after:" << names(after);
    }
}

TEST_F(SqliteFile, PrefsTablesOfAnotherLayoutAreRefusedAndLeftAlone) {
    // These tables share the name prefs and differ in details such as a declared type on value,
    // another type for kind or key, a key that isn't primary, or a column too many or too few. The
    // name by itself must not be enough to accept a table.
    const char* layouts[] = {
        "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value TEXT NOT "
        "NULL)",
        "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value INTEGER)",
        "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value NOT NULL)",
        "CREATE TABLE prefs(key BLOB PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value NOT NULL)",
        "CREATE TABLE prefs(key TEXT NOT NULL, kind TEXT NOT NULL, value NOT NULL)",
        "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT, value, extra)",
        "CREATE TABLE prefs(key TEXT PRIMARY KEY, value)",
    };
    int n = 0;
    for (const char* sql : layouts) {
        SCOPED_TRACE(sql);
        const std::string path = PathOf("layout" + std::to_string(n++) + ".db");
        // The temporary connection is closed at the end of the statement, so the bytes read next
        // are final.
        RawDb(path).Query(sql);
        const std::string bytes = ReadBytes(path);
        OpenResult r = SqliteStore::Open(path);
        EXPECT_EQ(r.status, OpenStatus::Failed);
        EXPECT_NE(r.message.find("another layout"), std::string::npos) << r.message;
        EXPECT_EQ(SqliteStore::OpenForReading(path).status, OpenStatus::Failed);
        // Checked after both opens, so neither the normal nor the reading one may have altered the
        // file.
        EXPECT_TRUE(ReadBytes(path) == bytes) << "the file changed";
    }
}

TEST(SavePath, FollowsXdgThenHome) {
    // Copies the value, because the pointer from getenv may not outlive the setenv calls below. An
    // unset variable is kept apart from an empty one, so that restore can unset it again.
    auto keep = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v)
            setenv(name, v->c_str(), 1);
        else
            unsetenv(name);
    };
    auto xdg = keep("XDG_DATA_HOME");
    auto home = keep("HOME");
    setenv("HOME", "/home/player", 1);

    setenv("XDG_DATA_HOME", "/data/x", 1);
    EXPECT_EQ(DefaultSavePath(), "/data/x/chibi-stampede/save.db");
    // The XDG rules have relative paths ignored, so this has to give the same result as an unset
    // variable.
    setenv("XDG_DATA_HOME", "relative/x", 1);
    EXPECT_EQ(DefaultSavePath(), "/home/player/.local/share/chibi-stampede/save.db");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DefaultSavePath(), "/home/player/.local/share/chibi-stampede/save.db");

    // The checks above are EXPECTs, so a failing one still gets here and later tests see the real
    // environment.
    restore("XDG_DATA_HOME", xdg);
    restore("HOME", home);
}
