#pragma once

#include <string>

namespace pivrel {

// An exclusive advisory lock on a lock file, held for the object's life, so
// that processes changing the same files take turns. The lock file is created
// owner-only when missing. Blocks until the lock is free.
class FileLock {
public:
    explicit FileLock(const std::string &lockFile);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // False when the lock file could not be opened or locked.
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace pivrel
