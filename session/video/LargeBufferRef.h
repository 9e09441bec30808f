#pragma once

extern "C" {
#include <libavutil/buffer.h>
}

#include <cstddef>

namespace pivrel {

// An FFmpeg buffer of size zero-filled bytes over a large buffer (LargeBuffer),
// freed with its last reference. Null when the memory cannot be had.
AVBufferRef *CreateLargeBufferRef(std::size_t size);

} // namespace pivrel
