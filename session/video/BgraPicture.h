#pragma once

#include "session/video/FfmpegHandles.h"

#include <QImage>

namespace pivrel {

// A read-only QImage::Format_RGB32 picture over a converted BGRA frame's rows,
// without copying them. The picture holds its own reference on the frame's
// buffer, so it and its copies stay valid after the frame is freed; the rows
// change when the frame is written again. Null when the frame has no buffer.
QImage WrapBgraFrame(const AVFrame &frame);

} // namespace pivrel
