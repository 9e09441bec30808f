#pragma once

#include "session/video/FfmpegHandles.h"

extern "C" {
#include <libavutil/buffer.h>
}

#include <cstddef>
#include <mutex>

namespace pivrel {

// The pictures a decoder decodes into: large buffers (LargeBufferRef) kept in
// a pool and reused, so that the first frames of a session do not wait for
// their memory page by page. Laid out as FFmpeg lays out its own; pictures of
// a format other than 8-bit 4:2:0 are left to FFmpeg's allocator.
// Attach before avcodec_open2.
class DecoderPictures {
public:
    DecoderPictures() = default;
    ~DecoderPictures();
    DecoderPictures(const DecoderPictures &) = delete;
    DecoderPictures &operator=(const DecoderPictures &) = delete;

    void Attach(AVCodecContext &context);
    // The pool goes once the decoder and every frame have handed their pictures back.
    void Release();

private:
    static int GetBuffer(AVCodecContext *context, AVFrame *frame, int flags);

    std::mutex lock;
    AVBufferPool *pool = nullptr; // lock
    std::size_t pictureSize = 0;  // lock
};

} // namespace pivrel
