#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pivrel::bench {

// The reference's frame size and frame hashes, handed from the reference run to the client run.
struct HashFile {
    int width = 0;
    int height = 0;
    std::vector<std::uint64_t> hashes;
};

bool WriteHashFile(const std::string &path, const HashFile &file);
bool ReadHashFile(const std::string &path, HashFile &file);

} // namespace pivrel::bench
