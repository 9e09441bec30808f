#pragma once

#include "session/video/FfmpegHandles.h"

namespace pivrel {

// A width × height BGRA frame whose rows are padded to a multiple of 64 bytes,
// with slack behind the last row: swscale's SIMD path writes up to 32 bytes past
// a tightly packed row for some widths. Its bytes start at zero (black) and lie
// in a large buffer (LargeBufferRef). Null when it cannot be allocated.
FramePtr AllocBgraFrame(int width, int height);

// A scaler from YUV420P at the source size to BGRA at the target size: a
// pixel-format conversion only when both are the same, else an area filter
// (bilinear when it enlarges).
ScalerPtr CreateBgraScaler(int width, int height, int targetWidth, int targetHeight);

// Converts source, taken as YUV420P, into target with a scaler made for their
// sizes. False when the source lacks a plane, the sizes are not the scaler's
// or it converts fewer rows than the target has.
bool ConvertToBgra(SwsContext &scaler, const AVFrame &source, AVFrame &target);

} // namespace pivrel
