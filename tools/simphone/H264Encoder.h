#pragma once
// Live H.264 with libx264: low latency (no B-frames, no look-ahead, one thread so one slice per
// frame), parameter sets kept apart as the configuration bytes. libx264 on its own, not through
// libavcodec: the server starts for every session of the tests, and loading libavcodec's ninety
// libraries cost each start some 0.3 s of processor time, seconds on a busy machine.

#include "tools/simphone/ServerConfig.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct x264_t x264_t;
typedef struct x264_picture_t x264_picture_t;

namespace pivrel::simphone {

struct EncodedPacket {
    std::vector<uint8_t> data;
    int64_t pts = 0;
    bool key = false;
};

// YUV 4:2:0 planes of the encoder's frame size.
struct YuvPicture {
    uint8_t *planes[3] = {};
    int strides[3] = {};
    FrameSize size;
};

class H264Encoder {
public:
    H264Encoder();
    ~H264Encoder();
    H264Encoder(const H264Encoder &) = delete;
    H264Encoder &operator=(const H264Encoder &) = delete;

    bool Open(FrameSize size, int64_t bitRate, int fps, std::string &error);
    // SPS and PPS in byte-stream form, to be sent ahead of the first frame.
    const std::vector<uint8_t> &Configuration() const { return config_; }
    // The picture to draw into before Encode(); null before a successful Open().
    YuvPicture *Picture() { return input_ ? &view_ : nullptr; }
    // Encodes the drawn picture with a time stamp in microseconds; appends what the encoder gives.
    bool Encode(int64_t ptsMicros, std::vector<EncodedPacket> &out);

private:
    struct EncoderClose {
        void operator()(x264_t *p) const;
    };
    struct PictureClean {
        void operator()(x264_picture_t *p) const;
    };

    std::unique_ptr<x264_t, EncoderClose> encoder_;
    std::unique_ptr<x264_picture_t, PictureClean> input_;
    YuvPicture view_;
    std::vector<uint8_t> config_;
};

} // namespace pivrel::simphone
