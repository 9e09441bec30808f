#pragma once
// The phone's file transfer service ("sync:"), as far as a push needs it: STAT, STA2/LST2, LIST,
// SEND with DATA and DONE, QUIT. Requests are an id and a 32-bit little-endian length.

#include "platform/files/UniqueFd.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pivrel::simphone {

class PhoneDaemon;

struct FileEntry {
    uint32_t mode = 0; // with the file type bits
    uint64_t size = 0;
    uint32_t mtime = 0;
};

constexpr uint32_t kSyncMaxPath = 1024;
constexpr uint32_t kSyncMaxData = 64 * 1024;

void RunSyncService(UniqueFd fd, PhoneDaemon &phone);

} // namespace pivrel::simphone
