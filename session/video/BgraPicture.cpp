#include "BgraPicture.h"

namespace pivrel {

namespace {
void ReleaseBuffer(void *info)
{
    auto *buffer = static_cast<AVBufferRef *>(info);
    av_buffer_unref(&buffer);
}
} // namespace

QImage WrapBgraFrame(const AVFrame &frame)
{
    if (!frame.buf[0] || !frame.data[0] || frame.width < 1 || frame.height < 1 || frame.linesize[0] < frame.width * 4)
        return {};
    AVBufferRef *buffer = av_buffer_ref(frame.buf[0]);
    if (!buffer)
        return {};
    // The const constructor: no operation on the picture ever writes into the frame.
    QImage picture(static_cast<const uchar *>(frame.data[0]), frame.width, frame.height, frame.linesize[0],
                   QImage::Format_RGB32, ReleaseBuffer, buffer);
    if (picture.isNull())
        av_buffer_unref(&buffer);
    return picture;
}

} // namespace pivrel
