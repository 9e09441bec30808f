#include "tools/simphone/H264Encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
}

namespace pivrel::simphone {

namespace {

std::string AvError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

void H264Encoder::CodecContextFree::operator()(AVCodecContext *p) const { avcodec_free_context(&p); }
void H264Encoder::FrameFree::operator()(AVFrame *p) const { av_frame_free(&p); }
void H264Encoder::PacketFree::operator()(AVPacket *p) const { av_packet_free(&p); }

H264Encoder::H264Encoder() = default;
H264Encoder::~H264Encoder() = default;

bool H264Encoder::Open(FrameSize size, int64_t bitRate, int fps, std::string &error)
{
    const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        error = "libavcodec has no libx264 encoder";
        return false;
    }
    ctx_.reset(avcodec_alloc_context3(codec));
    frame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    if (!ctx_ || !frame_ || !packet_) {
        error = "out of memory";
        return false;
    }
    ctx_->width = size.width;
    ctx_->height = size.height;
    ctx_->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx_->time_base = {1, 1000000};
    ctx_->framerate = {fps, 1};
    ctx_->bit_rate = bitRate > 0 ? bitRate : 8000000;
    ctx_->gop_size = fps * 10;
    ctx_->max_b_frames = 0;
    ctx_->thread_count = 1;
    ctx_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(ctx_->priv_data, "preset", "ultrafast", 0);
    av_opt_set(ctx_->priv_data, "tune", "zerolatency", 0);
    int r = avcodec_open2(ctx_.get(), codec, nullptr);
    if (r < 0) {
        error = "cannot open libx264: " + AvError(r);
        return false;
    }
    config_.assign(ctx_->extradata, ctx_->extradata + ctx_->extradata_size);

    frame_->format = AV_PIX_FMT_YUV420P;
    frame_->width = size.width;
    frame_->height = size.height;
    r = av_frame_get_buffer(frame_.get(), 32);
    if (r < 0) {
        error = "cannot allocate a frame: " + AvError(r);
        return false;
    }
    return true;
}

AVFrame *H264Encoder::Frame()
{
    if (!frame_ || av_frame_make_writable(frame_.get()) < 0)
        return nullptr;
    return frame_.get();
}

bool H264Encoder::Encode(int64_t ptsMicros, std::vector<EncodedPacket> &out)
{
    frame_->pts = ptsMicros;
    if (avcodec_send_frame(ctx_.get(), frame_.get()) < 0)
        return false;
    for (;;) {
        int r = avcodec_receive_packet(ctx_.get(), packet_.get());
        if (r == AVERROR(EAGAIN))
            return true;
        if (r < 0)
            return false;
        EncodedPacket p;
        p.data.assign(packet_->data, packet_->data + packet_->size);
        p.pts = packet_->pts;
        p.key = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
        out.push_back(std::move(p));
        av_packet_unref(packet_.get());
    }
}

} // namespace pivrel::simphone
