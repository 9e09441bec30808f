#pragma once

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pivrel::test {

// A FIFO where a file is expected. A reader still blocked on it after `bound`
// is let go (a writer opens and closes it, which ends the reader's wait with
// an empty read), so a test of a reader that blocks fails instead of hanging.
class FifoTrap {
public:
    FifoTrap(std::string path, std::chrono::milliseconds bound) : path_(std::move(path))
    {
        made_ = ::mkfifo(path_.c_str(), 0600) == 0;
        watchdog_ = std::thread([this, bound] { Watch(bound); });
    }
    ~FifoTrap()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stop_.notify_all();
        watchdog_.join();
    }
    FifoTrap(const FifoTrap &) = delete;
    FifoTrap &operator=(const FifoTrap &) = delete;

    bool Made() const { return made_; }
    // True when a reader had blocked on the FIFO past the bound.
    bool Sprung()
    {
        std::lock_guard lock(mutex_);
        return sprung_;
    }

private:
    void Watch(std::chrono::milliseconds bound)
    {
        std::unique_lock lock(mutex_);
        if (stop_.wait_for(lock, bound, [this] { return stopping_; }))
            return;
        // Opening for writing succeeds only while someone has the FIFO open for reading.
        while (!stop_.wait_for(lock, std::chrono::milliseconds(20), [this] { return stopping_; })) {
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                sprung_ = true;
            }
        }
    }

    std::string path_;
    bool made_ = false;
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false; // mutex_
    bool sprung_ = false;   // mutex_
    std::thread watchdog_;
};

} // namespace pivrel::test
