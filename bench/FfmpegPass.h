#pragma once

#include "bench/H264Stream.h"

#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace pivrel::bench {

// One frame's bytes with the configuration that precedes it joined in front, as
// the decoder receives them, followed by the zero padding the decoder may read.
struct Payload {
    std::vector<std::uint8_t> bytes;
    int size = 0;
};

std::vector<Payload> FramePayloads(const H264Stream &stream);

// A default decoder context (one thread), as the client opens it.
class Decoder {
public:
    Decoder();
    ~Decoder();
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;
    bool Ok() const { return context_ && frame_ && packet_; }

    // Sends one frame's bytes and takes at most one frame, as the client does.
    // -1 on a decoder error, 0 when no frame came out yet, 1 with Frame() filled.
    int Decode(Payload &payload);
    const AVFrame &Frame() const { return *frame_; }

private:
    AVCodecContext *context_ = nullptr;
    AVFrame *frame_ = nullptr;
    AVPacket *packet_ = nullptr;
};

// YUV420P to BGRA at a given size, as the client converts: an area filter when
// it differs from the frame's, a pixel-format conversion when it is the same.
class Converter {
public:
    Converter(int width, int height) : width_(width), height_(height) {}
    ~Converter();
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool Convert(const AVFrame &source);
    int Width() const { return width_; }
    int Height() const { return height_; }
    std::uint64_t Hash() const;

private:
    int width_;
    int height_;
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    SwsContext *scaler_ = nullptr;
    AVFrame *target_ = nullptr;
};

} // namespace pivrel::bench
