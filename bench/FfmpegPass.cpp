/*
 * Replays the client's decode path on a recorded stream. FramePayloads turns packets into
 * per-frame payloads, Decoder feeds them one at a time to an H.264 decoder, and Converter turns
 * each decoded frame into BGRA at a target size for hashing. Converter keeps its scaler and target
 * frame across calls and rebuilds both only when the source size changes.
 */
#include "bench/FfmpegPass.h"

#include "bench/FrameHash.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace pivrel::bench {

std::vector<Payload> FramePayloads(const H264Stream &stream)
{
    std::vector<Payload> frames;
    std::vector<std::uint8_t> pending;
    for (const StreamPacket &packet : stream.packets) {
        pending.insert(pending.end(), packet.payload.begin(), packet.payload.end());
        // A configuration packet waits in pending and is joined in front of the next frame's
        // bytes; a configuration at the stream's end, with no frame after it, yields no payload.
        if (packet.config)
            continue;
        // Exactly the frame and its padding: the memory reference takes off
        // the stream's size for this copy, so it must not hold more.
        Payload payload;
        payload.size = static_cast<int>(pending.size());
        payload.bytes.reserve(pending.size() + AV_INPUT_BUFFER_PADDING_SIZE);
        payload.bytes.assign(pending.begin(), pending.end());
        // size keeps the frame's own length; the padding zeros are counted only in bytes.
        payload.bytes.resize(payload.bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        pending.clear();
        frames.push_back(std::move(payload));
    }
    return frames;
}

Decoder::Decoder()
{
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    context_ = avcodec_alloc_context3(codec);
    // If opening fails, the context is freed and set to null, so Ok() reports false; the frame and
    // packet are allocated either way.
    if (context_ && avcodec_open2(context_, codec, nullptr) != 0)
        avcodec_free_context(&context_);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
}

Decoder::~Decoder()
{
    avcodec_free_context(&context_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
}

int Decoder::Decode(Payload &payload)
{
    packet_->data = payload.bytes.data();
    packet_->size = payload.size;
    if (avcodec_send_packet(context_, packet_) < 0)
        return -1;
    const int r = avcodec_receive_frame(context_, frame_);
    // EAGAIN means the decoder wants more input before it gives out a frame, so this is not an
    // error.
    if (r == AVERROR(EAGAIN))
        return 0;
    return r == 0 ? 1 : -1;
}

bool Converter::Convert(const AVFrame &source)
{
    if (!target_ || sourceWidth_ != source.width || sourceHeight_ != source.height) {
        sws_freeContext(scaler_);
        av_frame_free(&target_);
        sourceWidth_ = source.width;
        sourceHeight_ = source.height;
        // At equal sizes only the pixel format changes, so bicubic is chosen; otherwise the area
        // filter scales.
        const bool same = width_ == source.width && height_ == source.height;
        scaler_ = sws_getContext(source.width, source.height, AV_PIX_FMT_YUV420P, width_, height_, AV_PIX_FMT_BGRA,
                                 same ? SWS_BICUBIC : SWS_AREA, nullptr, nullptr, nullptr);
        target_ = av_frame_alloc();
        target_->format = AV_PIX_FMT_BGRA;
        target_->width = width_;
        target_->height = height_;
        if (!scaler_ || av_frame_get_buffer(target_, 64) != 0)
            return false;
    }
    // Success means sws_scale wrote every row of the target.
    return sws_scale(scaler_, source.data, source.linesize, 0, source.height, target_->data, target_->linesize) ==
           target_->height;
}

std::uint64_t Converter::Hash() const
{
    return HashBgraRows(target_->data[0], target_->linesize[0], target_->width, target_->height);
}

Converter::~Converter()
{
    sws_freeContext(scaler_);
    av_frame_free(&target_);
}

} // namespace pivrel::bench
