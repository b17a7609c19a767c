#pragma once
// SQLite's own file layer with one switch: while `full` is on, every write to a
// file fails as it does on a full disk (SQLITE_FULL). Installed as the default
// layer for as long as the object lives, so a SqliteStore opened meanwhile uses it.
#include <atomic>

struct sqlite3_vfs;

namespace save_test {

class FaultyVfs {
public:
    FaultyVfs();
    ~FaultyVfs();
    FaultyVfs(const FaultyVfs&) = delete;
    FaultyVfs& operator=(const FaultyVfs&) = delete;

    void SetFull(bool full);
    // Writes refused since the switch last went on.
    int Refused() const;
};

}  // namespace save_test
