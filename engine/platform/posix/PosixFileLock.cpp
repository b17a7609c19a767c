#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/platform/system/FileLock.h"

namespace engine {

namespace {

// flock belongs to the open file, not the process: a second open of the same
// file, even in this process, is refused while the first is held.
class PosixFileLock final : public FileLock {
public:
    explicit PosixFileLock(int fd) : fd_(fd) {}
    ~PosixFileLock() override { ::close(fd_); }  // closing releases the lock

private:
    int fd_;
};

}  // namespace

FileLock::Result FileLock::Acquire(const std::string& path) {
    Result result;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        result.error = "cannot open lock file " + path + ": " + std::strerror(errno);
        return result;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            result.status = Status::Busy;
        } else {
            result.error = "cannot lock " + path + ": " + std::strerror(err);
        }
        return result;
    }
    result.lock = std::make_unique<PosixFileLock>(fd);
    result.status = Status::Held;
    return result;
}

}  // namespace engine
