/*
 * Makes BGRA targets and the scalers that fill them from decoded YUV420P frames. AllocBgraFrame
 * builds a frame over a zero-filled large buffer, CreateBgraScaler makes a scaler for one source
 * and target size, and ConvertToBgra runs it. A scaler must be paired with a frame of its target
 * size.
 */
#include "BgraConversion.h"

#include "session/video/LargeBufferRef.h"

#include <climits>

namespace pivrel {

namespace {
constexpr int kRowAlignment = 64;
// Room behind the last row for the converter's writes past it.
constexpr std::size_t kRowSlack = 64;
} // namespace

FramePtr AllocBgraFrame(int width, int height)
{
    // Bounds the width so that width * 4 plus the row rounding stays within int; sizes under 1
    // give null.
    if (width < 1 || height < 1 || width > (INT_MAX - kRowAlignment) / 4)
        return nullptr;
    // Rounds each row up to 64 bytes: a width of 1080 gives 4320 bytes, stored as 4352.
    const int linesize = (width * 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    const std::size_t size = static_cast<std::size_t>(linesize) * static_cast<std::size_t>(height) + kRowSlack;
    FramePtr frame(av_frame_alloc());
    if (!frame)
        return nullptr;
    frame->buf[0] = CreateLargeBufferRef(size);
    if (!frame->buf[0])
        return nullptr;
    frame->format = AV_PIX_FMT_BGRA;
    frame->width = width;
    frame->height = height;
    frame->data[0] = frame->buf[0]->data;
    frame->linesize[0] = linesize;
    frame->extended_data = frame->data;
    return frame;
}

ScalerPtr CreateBgraScaler(int width, int height, int targetWidth, int targetHeight)
{
    // Shrinking a picture averages every source pixel into the target: the area
    // filter, which enlarges bilinearly.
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
    // sws_scale returns the rows it wrote, so fewer than the target height means an incomplete
    // picture.
    return rows == target.height;
}

} // namespace pivrel
