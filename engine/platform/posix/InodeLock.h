#pragma once
// An exclusive lock on a file itself, held through an open descriptor. The
// kernel keys it by device and inode, so every path that reaches the file (a
// symbolic link, a hard link, another spelling of the folder) meets the same
// lock. It goes with the process however that ends, SIGKILL included.
#include <string>

namespace engine {

class InodeLock {
public:
    enum class Result {
        Held,     // this object holds the lock now
        InUse,    // another open file (another running copy) holds it
        Missing,  // no file at the path and `create` was false
        Failed,   // the file could not be opened; `error` says why
    };

    InodeLock() = default;
    ~InodeLock();
    InodeLock(InodeLock&& other) noexcept;
    InodeLock& operator=(InodeLock&& other) noexcept;
    InodeLock(const InodeLock&) = delete;
    InodeLock& operator=(const InodeLock&) = delete;

    // Never waits. `create` makes an empty file when there is none. Whatever
    // this object held before is released first.
    Result Acquire(const std::string& path, bool create, std::string& error);
    void Release();
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace engine
