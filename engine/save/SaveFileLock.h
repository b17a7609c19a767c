#pragma once
// One running copy per save file: an exclusive lock on the file itself, which
// the kernel keys by device and inode, so every path that reaches the file (a
// symbolic link, a hard link, another spelling of its folder) meets the same
// lock. It goes with the process however that ends, SIGKILL included.
// The platform layer provides it (engine/platform/posix/InodeLock).
#include <memory>
#include <string>

namespace engine {

class SaveFileLock {
public:
    enum class Result {
        Held,     // this object holds the lock now
        InUse,    // another open file (another running copy) holds it
        Missing,  // no file at the path and `create` was false
        Failed,   // the file could not be opened; `error` says why
    };

    virtual ~SaveFileLock() = default;
    // Never waits. `create` makes an empty file when there is none. Whatever
    // this object held before is released first.
    virtual Result Acquire(const std::string& path, bool create, std::string& error) = 0;
    virtual void Release() = 0;
};

// Defined by the platform layer's build for this system.
std::unique_ptr<SaveFileLock> NewSaveFileLock();

}  // namespace engine
