#include "BgraConversion.h"

namespace pivrel {

namespace {
constexpr int kRowAlignment = 64;
}

FramePtr AllocBgraFrame(int width, int height)
{
    if (width < 1 || height < 1)
        return nullptr;
    FramePtr frame(av_frame_alloc());
    if (!frame)
        return nullptr;
    frame->format = AV_PIX_FMT_BGRA;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), kRowAlignment) != 0)
        return nullptr;
    return frame;
}

ScalerPtr CreateBgraScaler(int width, int height)
{
    return ScalerPtr(sws_getContext(width, height, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_BGRA, SWS_BICUBIC,
                                    nullptr, nullptr, nullptr));
}

bool ConvertToBgra(SwsContext &scaler, const AVFrame &source, AVFrame &target)
{
    if (!source.data[0] || !source.data[1] || !source.data[2] || source.width != target.width ||
        source.height != target.height)
        return false;
    const int rows = sws_scale(&scaler, source.data, source.linesize, 0, source.height, target.data, target.linesize);
    return rows == source.height;
}

} // namespace pivrel
