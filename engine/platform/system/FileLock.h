#pragma once
// An exclusive, non-blocking lock on one file, held until the object is gone:
// what keeps a second running copy of the game off the same save.
#include <memory>
#include <string>

namespace engine {

class FileLock {
public:
    enum class Status {
        Held,    // this process has the file to itself
        Busy,    // someone else holds it; nothing waited
        Failed,  // the file could not be opened or locked; `error` says why
    };
    struct Result {
        std::unique_ptr<FileLock> lock;  // set when Held
        Status status = Status::Failed;
        std::string error;
    };

    // Creates the file when it is missing; never throws.
    static Result Acquire(const std::string& path);

    virtual ~FileLock() = default;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

protected:
    FileLock() = default;
};

}  // namespace engine
