#include "engine/platform/posix/InodeLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

std::unique_ptr<SaveFileLock> NewSaveFileLock() {
    return std::make_unique<InodeLock>();
}

InodeLock::~InodeLock() {
    Release();
}

void InodeLock::Release() {
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor drops the lock
    fd_ = -1;
}

SaveFileLock::Result InodeLock::Acquire(const std::string& path, bool create, std::string& error) {
    Release();
    // Read-only is enough to lock, and works on a save the player made read-only,
    // so the open itself can report that file plainly.
    int flags = O_RDONLY | O_CLOEXEC | (create ? O_CREAT : 0);
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT && !create) return Result::Missing;
        error = "cannot open " + path + ": " + std::strerror(err);
        return Result::Failed;
    }
    // flock, not fcntl: SQLite's own byte-range locks on the same file are
    // fcntl locks, and the two kinds never meet.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return Result::InUse;
        error = "cannot lock " + path + ": " + std::strerror(err);
        return Result::Failed;
    }
    fd_ = fd;
    return Result::Held;
}

}  // namespace engine
