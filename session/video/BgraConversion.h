#pragma once

#include "session/video/FfmpegHandles.h"

namespace pivrel {

// A width × height BGRA frame whose rows are padded to a multiple of 64 bytes,
// with slack behind the last row: swscale's SIMD path writes up to 32 bytes past
// a tightly packed row for some widths. Null when it cannot be allocated.
FramePtr AllocBgraFrame(int width, int height);

// A scaler from YUV420P to BGRA at the same size (a pixel-format conversion only).
ScalerPtr CreateBgraScaler(int width, int height);

// Converts source, taken as YUV420P, into target of the same size. False when
// the source lacks a plane or the scaler converts fewer rows than the frame has.
bool ConvertToBgra(SwsContext &scaler, const AVFrame &source, AVFrame &target);

} // namespace pivrel
