// Preloaded into the game by the write-boundary kill test. Counts the commits
// that change rows (a batch, or a single write outside one) as SQLite reports
// them, and on request:
//   STAMPEDE_COMMIT_COUNT_FILE=path  writes the count so far after each commit
//   STAMPEDE_COPY_EACH_COMMIT=prefix copies the save and its log to prefix<k>.db
//                                    and prefix<k>.db-wal right after commit k
//   STAMPEDE_KILL_AFTER_COMMIT=n     raises SIGKILL right after commit n
// Nothing else of the game changes; without these variables it only counts.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static long long g_commits = 0;
static sqlite3_int64 g_changes = 0;

static long long EnvNumber(const char* name) {
    const char* v = getenv(name);
    return v && *v ? atoll(v) : -1;
}

static void CopyFile(const char* from, const char* to) {
    FILE* in = fopen(from, "rb");
    if (!in) return;  // no log yet: nothing to copy
    FILE* out = fopen(to, "wb");
    if (out) {
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, in)) > 0) fwrite(buf, 1, n, out);
        fclose(out);
    }
    fclose(in);
}

static void AfterCommit(sqlite3* db) {
    const char* countFile = getenv("STAMPEDE_COMMIT_COUNT_FILE");
    if (countFile && *countFile) {
        FILE* f = fopen(countFile, "w");
        if (f) {
            fprintf(f, "%lld\n", g_commits);
            fclose(f);
        }
    }
    const char* prefix = getenv("STAMPEDE_COPY_EACH_COMMIT");
    if (prefix && *prefix) {
        const char* file = sqlite3_db_filename(db, "main");
        char from[4096], to[4096];
        snprintf(to, sizeof to, "%s%lld.db", prefix, g_commits);
        CopyFile(file, to);
        snprintf(from, sizeof from, "%s-wal", file);
        snprintf(to, sizeof to, "%s%lld.db-wal", prefix, g_commits);
        CopyFile(from, to);
    }
    if (EnvNumber("STAMPEDE_KILL_AFTER_COMMIT") == g_commits) kill(getpid(), SIGKILL);
}

int sqlite3_step(sqlite3_stmt* stmt) {
    static int (*real)(sqlite3_stmt*) = NULL;
    if (!real) real = (int (*)(sqlite3_stmt*))dlsym(RTLD_NEXT, "sqlite3_step");
    int rc = real(stmt);
    if (rc != SQLITE_DONE) return rc;
    sqlite3* db = sqlite3_db_handle(stmt);
    // Outside a transaction once more (a COMMIT, or a write on its own): whatever
    // changed rows since the last commit counted is on the file now. (COMMIT
    // counts as read-only to SQLite, so that flag cannot be used.)
    if (!sqlite3_get_autocommit(db)) return rc;
    const char* sql = sqlite3_sql(stmt);
    if (sql && strncmp(sql, "ROLLBACK", 8) == 0) return rc;
    sqlite3_int64 changes = sqlite3_total_changes64(db);
    if (changes == g_changes) return rc;
    g_changes = changes;
    ++g_commits;
    AfterCommit(db);
    return rc;
}
