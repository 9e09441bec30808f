#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pivrel {

// A pipe that collects a child's output. Both ends are close-on-exec; the read
// end never blocks. Used by one thread at a time.
class OutputPipe {
public:
    OutputPipe();
    ~OutputPipe();
    OutputPipe(const OutputPipe &) = delete;
    OutputPipe &operator=(const OutputPipe &) = delete;

    // False when the system could not create the pipe.
    bool Valid() const { return readFd_ >= 0; }
    // The end handed to the child; -1 once closed.
    int WriteFd() const { return writeFd_; }
    void CloseWriteEnd();

    // Appends exactly the bytes the pipe holds now, but no more than maxTotal
    // (the rest stays in the pipe), in reads of at most maxChunk bytes, and
    // never waits for more. A pipe whose writers are all gone, or that reports
    // an error, counts as empty.
    void ReadAvailable(std::string &buffer, std::size_t maxChunk, std::size_t maxTotal = SIZE_MAX);

private:
    int readFd_ = -1;
    int writeFd_ = -1;
};

} // namespace pivrel
