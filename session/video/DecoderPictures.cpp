/*
 * Serves the decoder's get_buffer2 calls from a pool of large buffers. LayoutOf computes line
 * sizes, plane offsets and a total size in FFmpeg's manner. GetBuffer takes a buffer of that size
 * from the pool and points the frame's planes into it, and Release drops the pool under the same
 * lock GetBuffer holds. A new total size replaces the pool; buffers still out from the old one
 * stay valid until released.
 */
#include "DecoderPictures.h"

#include "session/video/LargeBufferRef.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace pivrel {

namespace {
constexpr int kPlanes = 4;
// Each plane starts aligned for SIMD and has room behind it for the decoder's
// reads past its last row, as in FFmpeg's own pool.
constexpr std::size_t kPlaneAlign = 64;
constexpr std::size_t kPlanePadding = 16 + kPlaneAlign - 1;

struct PictureLayout {
    int linesize[kPlanes] = {};
    std::size_t offset[kPlanes] = {};
    std::size_t planeSize[kPlanes] = {};
    std::size_t size = 0;
};

bool LayoutOf(AVCodecContext &context, const AVFrame &frame, PictureLayout &layout)
{
    const auto format = static_cast<AVPixelFormat>(frame.format);
    if (format != AV_PIX_FMT_YUV420P && format != AV_PIX_FMT_YUVJ420P)
        return false;
    int width = frame.width;
    int height = frame.height;
    int align[AV_NUM_DATA_POINTERS];
    avcodec_align_dimensions2(&context, &width, &height, align);
    // The width grows until every line size is aligned, as FFmpeg's pool does.
    for (;;) {
        if (av_image_fill_linesizes(layout.linesize, format, width) < 0)
            return false;
        bool aligned = true;
        for (int i = 0; i < kPlanes; ++i)
            aligned = aligned && (align[i] <= 0 || layout.linesize[i] % align[i] == 0);
        if (aligned)
            break;
        // Adding the lowest set bit of the width raises its power-of-two factor: 1080 becomes
        // 1088, then 1152 if still unaligned.
        width += width & -width;
    }
    ptrdiff_t lines[kPlanes];
    for (int i = 0; i < kPlanes; ++i)
        lines[i] = layout.linesize[i];
    if (av_image_fill_plane_sizes(layout.planeSize, format, height, lines) < 0)
        return false;
    std::size_t offset = 0;
    for (int i = 0; i < kPlanes; ++i) {
        if (layout.planeSize[i] == 0)
            continue;
        layout.offset[i] = offset;
        // Each plane gets 79 bytes of padding and is rounded up to 64: a 1000-byte plane takes
        // 1088.
        offset += (layout.planeSize[i] + kPlanePadding + kPlaneAlign - 1) / kPlaneAlign * kPlaneAlign;
    }
    layout.size = offset;
    return offset > 0;
}

AVBufferRef *AllocPicture(void *, std::size_t size) { return CreateLargeBufferRef(size); }

} // namespace

DecoderPictures::~DecoderPictures() { Release(); }

void DecoderPictures::Attach(AVCodecContext &context)
{
    // The static GetBuffer finds this object through opaque.
    context.opaque = this;
    context.get_buffer2 = GetBuffer;
#if LIBAVCODEC_VERSION_MAJOR < 60
    // GetBuffer takes its own lock; saying so keeps FFmpeg 5 from warning on every open.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    context.thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#endif
}

void DecoderPictures::Release()
{
    std::lock_guard hold(lock);
    av_buffer_pool_uninit(&pool);
    // Zero makes the next GetBuffer build a new pool.
    pictureSize = 0;
}

int DecoderPictures::GetBuffer(AVCodecContext *context, AVFrame *frame, int flags)
{
    auto *self = static_cast<DecoderPictures *>(context->opaque);
    PictureLayout layout;
    // Without DR1 the codec cannot decode into a caller's buffer; other formats and a missing
    // owner also go to FFmpeg's allocator.
    if (!self || !(context->codec->capabilities & AV_CODEC_CAP_DR1) || !LayoutOf(*context, *frame, layout))
        return avcodec_default_get_buffer2(context, frame, flags);
    std::lock_guard hold(self->lock);
    if (!self->pool || self->pictureSize != layout.size) {
        av_buffer_pool_uninit(&self->pool);
        self->pool = av_buffer_pool_init2(layout.size, nullptr, AllocPicture, nullptr);
        self->pictureSize = self->pool ? layout.size : 0;
        if (!self->pool)
            return AVERROR(ENOMEM);
    }
    frame->buf[0] = av_buffer_pool_get(self->pool);
    if (!frame->buf[0])
        return AVERROR(ENOMEM);
    for (int i = 0; i < kPlanes; ++i) {
        // Every plane lives in the one buffer at its offset; planes with no size get null pointers
        // and zero line sizes.
        frame->data[i] = layout.planeSize[i] ? frame->buf[0]->data + layout.offset[i] : nullptr;
        frame->linesize[i] = layout.planeSize[i] ? layout.linesize[i] : 0;
    }
    frame->extended_data = frame->data;
    return 0;
}

} // namespace pivrel
