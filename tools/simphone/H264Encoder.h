#pragma once
// Live H.264 with libx264 through libavcodec: low latency (no B-frames, no look-ahead, one
// thread so one slice per frame), parameter sets kept apart as the configuration bytes.

#include "tools/simphone/ServerConfig.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace pivrel::simphone {

struct EncodedPacket {
    std::vector<uint8_t> data;
    int64_t pts = 0;
    bool key = false;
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
    // The frame to draw into before Encode(); writable.
    AVFrame *Frame();
    // Encodes the drawn frame with a time stamp in microseconds; appends what the encoder gives.
    bool Encode(int64_t ptsMicros, std::vector<EncodedPacket> &out);

private:
    struct CodecContextFree {
        void operator()(AVCodecContext *p) const;
    };
    struct FrameFree {
        void operator()(AVFrame *p) const;
    };
    struct PacketFree {
        void operator()(AVPacket *p) const;
    };

    std::unique_ptr<AVCodecContext, CodecContextFree> ctx_;
    std::unique_ptr<AVFrame, FrameFree> frame_;
    std::unique_ptr<AVPacket, PacketFree> packet_;
    std::vector<uint8_t> config_;
};

} // namespace pivrel::simphone
