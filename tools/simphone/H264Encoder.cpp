/*
 * Wraps libx264 for live encoding. Open sets up a single-threaded ultrafast, zero-latency encoder,
 * keeps its SPS and PPS as the configuration bytes, and allocates one I420 input picture whose
 * planes are exposed through view_. Callers draw into that view and then call Encode. Encode
 * stamps the time and appends at most one packet per call.
 */
#include "tools/simphone/H264Encoder.h"

#include <cstdint>

#include <x264.h>

namespace pivrel::simphone {

void H264Encoder::EncoderClose::operator()(x264_t *p) const { x264_encoder_close(p); }

// Open allocates the picture struct on the heap, so after x264 frees the planes the struct itself
// is deleted.
void H264Encoder::PictureClean::operator()(x264_picture_t *p) const
{
    x264_picture_clean(p);
    delete p;
}

H264Encoder::H264Encoder() = default;
H264Encoder::~H264Encoder() = default;

bool H264Encoder::Open(FrameSize size, int64_t bitRate, int fps, std::string &error)
{
    x264_param_t param;
    if (x264_param_default_preset(&param, "ultrafast", "zerolatency") < 0) {
        error = "libx264 has no ultrafast preset";
        return false;
    }
    param.i_log_level = X264_LOG_ERROR;
    param.i_csp = X264_CSP_I420;
    param.i_width = size.width;
    param.i_height = size.height;
    param.i_fps_num = static_cast<uint32_t>(fps);
    param.i_fps_den = 1;
    // A time base of 1/1000000 makes pts values plain microseconds, matching Encode's argument.
    param.i_timebase_num = 1;
    param.i_timebase_den = 1000000;
    param.i_threads = 1;
    param.i_bframe = 0;
    // Forces a keyframe at least every ten seconds' worth of frames, for example 600 frames at 60
    // fps.
    param.i_keyint_max = fps * 10;
    param.rc.i_rc_method = X264_RC_ABR;
    // A bit rate of zero or less falls back to 8 Mbit/s, which is passed as 8000 because x264
    // takes kbit/s.
    param.rc.i_bitrate = static_cast<int>((bitRate > 0 ? bitRate : 8000000) / 1000); // kbit/s
    param.b_repeat_headers = 0; // the parameter sets go out once, as the configuration
    param.b_annexb = 1;
    encoder_.reset(x264_encoder_open(&param));
    if (!encoder_) {
        error = "cannot open libx264";
        return false;
    }

    x264_nal_t *nals = nullptr;
    int count = 0;
    if (x264_encoder_headers(encoder_.get(), &nals, &count) < 0) {
        error = "libx264 gives no parameter sets";
        return false;
    }
    config_.clear();
    for (int i = 0; i < count; ++i) {
        // The encoder's version notice is no parameter set.
        if (nals[i].i_type == NAL_SPS || nals[i].i_type == NAL_PPS)
            config_.insert(config_.end(), nals[i].p_payload, nals[i].p_payload + nals[i].i_payload);
    }

    // If this fails, the encoder is already open, but input_ stays empty, so Picture() returns
    // null and Encode() returns false.
    auto picture = std::make_unique<x264_picture_t>();
    if (x264_picture_alloc(picture.get(), X264_CSP_I420, size.width, size.height) < 0) {
        error = "cannot allocate a picture";
        return false;
    }
    // input_ takes ownership only after the allocation succeeds, so PictureClean never cleans a
    // picture that was not allocated.
    input_.reset(picture.release());
    for (int plane = 0; plane < 3; ++plane) {
        view_.planes[plane] = input_->img.plane[plane];
        view_.strides[plane] = input_->img.i_stride[plane];
    }
    view_.size = size;
    return true;
}

bool H264Encoder::Encode(int64_t ptsMicros, std::vector<EncodedPacket> &out)
{
    if (!encoder_ || !input_)
        return false;
    input_->i_pts = ptsMicros;
    x264_nal_t *nals = nullptr;
    int count = 0;
    x264_picture_t output;
    // output receives the pts and keyframe flag of the frame that comes out, which are copied into
    // the packet below.
    const int bytes = x264_encoder_encode(encoder_.get(), &nals, &count, input_.get(), &output);
    if (bytes < 0)
        return false;
    if (bytes == 0)
        return true; // nothing out yet
    // The units of one frame lie one after the other in memory.
    EncodedPacket p;
    // bytes is the total size of every unit, so a single copy starting at the first payload
    // gathers the whole frame in Annex B form.
    p.data.assign(nals[0].p_payload, nals[0].p_payload + bytes);
    p.pts = output.i_pts;
    p.key = output.b_keyframe != 0;
    out.push_back(std::move(p));
    return true;
}

} // namespace pivrel::simphone
