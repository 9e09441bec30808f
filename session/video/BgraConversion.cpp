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

ScalerPtr CreateBgraScaler(int width, int height, int targetWidth, int targetHeight)
{
    // Shrinking a picture averages every source pixel into the target: the area filter.
    const int flags = width == targetWidth && height == targetHeight ? SWS_BICUBIC : SWS_AREA;
    return ScalerPtr(sws_getContext(width, height, AV_PIX_FMT_YUV420P, targetWidth, targetHeight, AV_PIX_FMT_BGRA,
                                    flags, nullptr, nullptr, nullptr));
}

bool ConvertToBgra(SwsContext &scaler, const AVFrame &source, AVFrame &target)
{
    if (!source.data[0] || !source.data[1] || !source.data[2] || source.width < 1 || source.height < 1 ||
        target.width < 1 || target.height < 1)
        return false;
    const int rows = sws_scale(&scaler, source.data, source.linesize, 0, source.height, target.data, target.linesize);
    return rows == target.height;
}

} // namespace pivrel
