#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pivrel::bench {

// One packet as the phone's server sends it: codec configuration (SPS/PPS and
// what precedes the first slice) on its own, then one whole frame per packet.
struct StreamPacket {
    bool config = false;
    int frame = -1; // index of the frame a data packet holds; -1 for configuration
    std::vector<std::uint8_t> payload;
};

struct H264Stream {
    std::vector<StreamPacket> packets;
    int frames = 0;
    std::size_t bytes = 0;
};

// Reads an Annex-B H.264 file and cuts it into packets with FFmpeg's parser.
// False, with error set, when the file cannot be read or holds no frame.
bool LoadH264Stream(const std::string &path, H264Stream &stream, std::string &error);

} // namespace pivrel::bench
