#include "LargeBuffer.h"

#include <sys/mman.h>

#include <cstdint>

namespace pivrel {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Below half a huge page a whole one would mostly stay unused: ordinary pages.
constexpr std::size_t kSmallest = kHugePage / 2;
constexpr std::size_t kPage = 4096;

std::size_t Rounded(std::size_t size, std::size_t unit) { return (size + unit - 1) / unit * unit; }
std::size_t MappedLength(std::size_t size) { return Rounded(size, size < kSmallest ? kPage : kHugePage); }
} // namespace

void *AllocateLargeBuffer(std::size_t size)
{
    if (size == 0 || size > SIZE_MAX - 2 * kHugePage)
        return nullptr;
    const std::size_t length = MappedLength(size);
    if (size < kSmallest) {
        void *mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return mapped == MAP_FAILED ? nullptr : mapped;
    }
    // One page more than needed, so that the buffer can start on a page boundary.
    void *mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    const std::uintptr_t end = start + length + kHugePage;
    if (end > aligned + length)
        munmap(reinterpret_cast<void *>(aligned + length), end - (aligned + length));
    // Only advice: where huge pages are off, the buffer keeps ordinary ones.
    madvise(reinterpret_cast<void *>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void *>(aligned);
}

void FreeLargeBuffer(void *buffer, std::size_t size)
{
    if (buffer)
        munmap(buffer, MappedLength(size));
}

} // namespace pivrel
