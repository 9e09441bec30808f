/*
 * Wraps a large buffer in an AVBufferRef whose free callback hands it back.
 */
#include "LargeBufferRef.h"

#include "platform/memory/LargeBuffer.h"

#include <cstdint>

namespace pivrel {

namespace {
// The size rides in the opaque pointer because FreeLargeBuffer needs it back.
void FreeLarge(void *size, std::uint8_t *data) { FreeLargeBuffer(data, reinterpret_cast<std::size_t>(size)); }
} // namespace

AVBufferRef *CreateLargeBufferRef(std::size_t size)
{
    void *memory = AllocateLargeBuffer(size);
    if (!memory)
        return nullptr;
    AVBufferRef *buffer =
        av_buffer_create(static_cast<std::uint8_t *>(memory), size, FreeLarge, reinterpret_cast<void *>(size), 0);
    if (!buffer)
        FreeLargeBuffer(memory, size);
    return buffer;
}

} // namespace pivrel
