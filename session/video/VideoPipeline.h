#pragma once

#include "platform/threading/Monitor.h"
#include "session/video/DecoderPictures.h"
#include "session/video/FfmpegHandles.h"
#include "session/video/PictureSize.h"

#include <QImage>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class QTimer;

namespace pivrel {

class RemoteCanvasWidget;

// What the pipeline asks of the session around it.
struct VideoPipelineHost {
    // A decoded frame may be handed over (any thread).
    std::function<bool()> Accepting;
    // Stops the session after a failed conversion (render task).
    std::function<void()> ConversionFailed;
    // The painted frame's size changed (user-interface thread, in the painting step).
    std::function<void(int width, int height)> FrameSizeChanged;
    // Runs a body on the user-interface thread later, never synchronously.
    std::function<void(std::function<void()>)> PostToUi;
};

// Counts of the frames that went through, for tests and the benchmark.
struct VideoCounts {
    std::uint64_t Decoded = 0;
    std::uint64_t HandedOver = 0;
    std::uint64_t DroppedAtHandOver = 0; // not accepting, or the hand-over lock was busy
    std::uint64_t DroppedWaiting = 0;    // replaced by a newer frame before the render task took it
    std::uint64_t Converted = 0;
    std::uint64_t Painted = 0;
};

// The video path of one session at a time: parse and decode (session task),
// hand the newest frame over (drop, never queue), convert it to BGRA at the
// size the canvas shows it (render task) and show it 1:1 (user-interface thread).
//
// Hand-over of a decoded frame, one row per step. PicObj guards the swap,
// rendering_frame and its fresh mark; the render task clears
// rendering_frame_consumed, the end of the painting step sets it again.
//
//   step               thread   condition                              effect
//   DecodePacket       session  Accepting and PicObj free (try-enter)  swap into rendering_frame (a waiting
//                                                                      frame is replaced), mark fresh, pulse
//                               otherwise                              frame dropped (next decode overwrites it)
//   SetDisplayArea     ui       canvas resized                         reconvert marked, pulse
//   RenderLoop         render   fresh and consumed                     take it into converting_frame, leave
//                                                                      PicObj, convert into frame_rgba,
//                                                                      queue PaintFrame
//                               reconvert and consumed                 convert converting_frame again
//                               fresh, painting step unfinished        frame waits (or is replaced)
//   PaintFrame         ui       same session, running                  frame_rgba becomes the shown frame
//   CanvasPainted      ui       a painting step awaits its paint       consumed again; pulse if a frame waits
//   (PaintPacer)       ui       no paint within kPaintWaitMs           as CanvasPainted
//
// At most one decoded frame waits in rendering_frame and one converted frame
// waits for painting. A frame handed over during a paint is converted after it.
// A frame swapped out of the hand-over is released at once: the decoder's
// pictures are its reference, the one it decodes into, the one converted last
// and at most one waiting.
class VideoPipeline {
public:
    VideoPipeline(const std::atomic<bool> &running, VideoPipelineHost host);
    ~VideoPipeline();
    VideoPipeline(const VideoPipeline &) = delete;
    VideoPipeline &operator=(const VideoPipeline &) = delete;

    // The image control the frames are shown on; its paints end the painting
    // steps. User-interface thread.
    void SetCanvas(RemoteCanvasWidget *canvas);

    // Creates the decoder objects and the 1 by 1 conversion target for a new
    // session (user-interface thread, before the session task starts); a
    // painting step of an earlier session still queued then does nothing.
    void InitSession();
    // Session task, once the device information has arrived and before the
    // first packet and the render task: the scaler and both picture buffers
    // made for that size.
    void PrepareFrameSize(int width, int height);
    // Session task: one packet of the stream, read by the caller, who keeps it.
    bool PushPacket(AVPacket &Packet);
    // Render task: until running turns false or a conversion fails.
    void RenderLoop();
    // Wakes the render task so that it sees running turned false.
    void WakeRenderer();
    // Frees the decoder objects once the render task has ended (teardown).
    void ReleaseDecoder();

    // The last converted frame at its full size, or a null picture before the
    // first frame. User-interface thread.
    QImage FullSizePicture();

    VideoCounts Counts() const;

private:
    bool ParsePacket(AVPacket &Packet);
    bool DecodePacket(AVPacket &Packet);
    void SwapFrames();
    bool PrepareTarget(PictureSize source);
    bool ConvertRenderingFrame();
    void SetDisplayArea(int width, int height);
    void PaintFrame(std::int32_t generation, PictureSize frameSize, bool change_size);
    void CanvasPainted();
    void FinishPainting();

    const std::atomic<bool> &FRunning;
    VideoPipelineHost Host;
    RemoteCanvasWidget *FRemoteCanvas = nullptr;

    // Created by InitSession, used by the session task, freed by ReleaseDecoder
    // after the render task has ended.
    const AVCodec *codec = nullptr;
    CodecContextPtr codec_ctx;         // session task
    CodecContextPtr decoder_codec_ctx; // session task
    DecoderPictures pictures;          // what decoder_codec_ctx decodes into; its own lock
    ParserPtr parser;                  // session task
    bool has_pending = false;          // session task
    PacketPtr pending;                 // session task; owns its data while has_pending
    FramePtr decoding_frame;           // session task
    FramePtr rendering_frame;          // PicObj
    bool reconvert = false;            // PicObj: the display's size changed, convert the last frame again
    // Render task; FullSizePicture reads it too, both under SourceLock.
    FramePtr converting_frame; // the frame taken out of the hand-over, kept until the next
    std::mutex SourceLock;
    PictureSize converted_source;       // render task: size of the last converted frame
    bool rendering_frame_fresh = false; // PicObj: rendering_frame holds a frame not yet converted
    // The render task owns these while rendering_frame_consumed is true; the
    // painting step takes frame_rgba while it is false, under FrameRgbaLock,
    // which the teardown also takes to free them.
    ScalerPtr scale_ctx;
    PictureSize scaler_source, scaler_target;
    FramePtr frame_rgba;
    // The frame the canvas shows and the pictures over both frames' rows: the
    // painting step swaps it with frame_rgba, so the render task never writes
    // the rows on screen. User-interface thread and teardown, FrameRgbaLock.
    FramePtr frame_shown;
    QImage picture_rgba;
    QImage picture_shown;
    std::atomic<bool> rendering_frame_consumed{true};
    // Device pixels the canvas has for the picture; frames are converted to fit it.
    std::atomic<PictureSize> DisplayArea{PictureSize{}};
    std::mutex FrameRgbaLock;
    Monitor PicObj; // frame hand-over between decoder and render task

    // User-interface thread: a painting step waits for the canvas's paint, so
    // that frames the display cannot show are dropped before conversion; the
    // timer ends it when no paint comes.
    std::unique_ptr<QTimer> PaintPacer;
    bool awaiting_paint = false;
    // User-interface thread: InitSession counts sessions, so that a painting
    // step queued for an earlier one does nothing.
    std::int32_t Generation = 0;
    std::atomic<std::int32_t> RenderGeneration{0};

    struct AtomicCounts {
        std::atomic<std::uint64_t> Decoded{0}, HandedOver{0}, DroppedAtHandOver{0}, DroppedWaiting{0}, Converted{0},
            Painted{0};
    } counts;

    // Queued painting steps hold it weakly and do nothing once the pipeline is gone.
    std::shared_ptr<VideoPipeline *> AliveToken;
};

} // namespace pivrel
