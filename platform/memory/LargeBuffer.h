#pragma once

#include <cstddef>

namespace pivrel {

// Zero-filled memory for buffers of megabytes (decoded pictures, converted
// frames), laid out in whole 2 MiB pages that the kernel is asked to back with
// huge pages: a fresh buffer then costs a few page faults instead of one for
// every 4 KiB, which on a virtual machine can take longer than decoding the
// picture. Falls back to ordinary pages where huge pages are not given.
// Null when the memory cannot be had. Free with the size it was asked with.
void *AllocateLargeBuffer(std::size_t size);
void FreeLargeBuffer(void *buffer, std::size_t size);

} // namespace pivrel
