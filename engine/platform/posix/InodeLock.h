#pragma once
// The save's file lock on POSIX systems: flock on an open descriptor of the
// file itself (see engine/save/SaveFileLock.h for what it promises).
#include "engine/save/SaveFileLock.h"

namespace engine {

class InodeLock final : public SaveFileLock {
public:
    InodeLock() = default;
    ~InodeLock() override;
    InodeLock(const InodeLock&) = delete;
    InodeLock& operator=(const InodeLock&) = delete;

    Result Acquire(const std::string& path, bool create, std::string& error) override;
    void Release() override;

private:
    int fd_ = -1;
};

}  // namespace engine
