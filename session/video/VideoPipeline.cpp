#include "VideoPipeline.h"

#include "session/ui/RemoteCanvasWidget.h"
#include "session/video/BgraConversion.h"
#include "session/video/BgraPicture.h"
#include "session/video/ConfigPacketJoin.h"
#include "session/video/VideoStreamFormat.h"

#include <QTimer>

#include <algorithm>
#include <utility>

namespace pivrel {

namespace {
constexpr int kRenderWaitMs = 1000;

// A painting step whose picture the canvas has not painted by then ends anyway.
constexpr int kPaintWaitMs = 100;
} // namespace

VideoPipeline::VideoPipeline(const std::atomic<bool> &running, VideoPipelineHost host)
    : FRunning(running), Host(std::move(host)), AliveToken(std::make_shared<VideoPipeline *>(this))
{
}

VideoPipeline::~VideoPipeline() = default;

void VideoPipeline::SetCanvas(RemoteCanvasWidget *canvas)
{
    FRemoteCanvas = canvas;
    if (!canvas)
        return;
    canvas->OnPainted = [this] { CanvasPainted(); };
    canvas->OnResized = [this, canvas] {
        const QSize area = canvas->AreaPixels();
        SetDisplayArea(area.width(), area.height());
    };
    canvas->OnResized();
}

void VideoPipeline::InitSession()
{
    codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    // The parser's context names the codec but carries none of the decoder's
    // state (the H.264 decoder's alone is most of a megabyte).
    codec_ctx.reset(avcodec_alloc_context3(nullptr));
    if (codec_ctx) {
        codec_ctx->codec_type = AVMEDIA_TYPE_VIDEO;
        codec_ctx->codec_id = AV_CODEC_ID_H264;
    }
    // One decoder thread (the default): frame threading would delay every frame.
    decoder_codec_ctx.reset(avcodec_alloc_context3(codec));
    if (decoder_codec_ctx) {
        pictures.Attach(*decoder_codec_ctx);
        avcodec_open2(decoder_codec_ctx.get(), codec, nullptr);
    }
    parser.reset(av_parser_init(AV_CODEC_ID_H264));
    if (parser)
        parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
    decoding_frame.reset(av_frame_alloc());
    rendering_frame.reset(av_frame_alloc());
    converting_frame.reset(av_frame_alloc());
    scale_ctx = CreateBgraScaler(1, 1, 1, 1);
    scaler_source = scaler_target = {1, 1};
    converted_source = {};
    frame_rgba = AllocBgraFrame(1, 1);
    reconvert = false;
    if (!pending)
        pending.reset(av_packet_alloc());
    has_pending = false;
    rendering_frame_consumed.store(true);
    rendering_frame_fresh = false;

    if (!PaintPacer) {
        PaintPacer = std::make_unique<QTimer>();
        PaintPacer->setSingleShot(true);
        PaintPacer->setTimerType(Qt::PreciseTimer);
        QObject::connect(PaintPacer.get(), &QTimer::timeout, PaintPacer.get(), [this] { FinishPainting(); });
    }
    PaintPacer->stop();
    awaiting_paint = false;
    Generation = Generation == INT32_MAX ? 0 : Generation + 1;
    RenderGeneration.store(Generation);
    counts.Decoded = counts.HandedOver = counts.DroppedAtHandOver = counts.DroppedWaiting = counts.Converted =
        counts.Painted = 0;
}

void VideoPipeline::ReleaseDecoder()
{
    if (has_pending && pending)
        av_packet_unref(pending.get());
    has_pending = false;
    {
        // A painting step already copying keeps the lock until it is done.
        std::lock_guard lock(FrameRgbaLock);
        frame_rgba.reset();
        frame_shown.reset();
        picture_rgba = QImage();
        picture_shown = QImage();
    }
    scale_ctx.reset();
    converting_frame.reset();
    rendering_frame.reset();
    decoding_frame.reset();
    parser.reset();
    decoder_codec_ctx.reset();
    codec_ctx.reset();
    pictures.Release();
}

VideoCounts VideoPipeline::Counts() const
{
    VideoCounts c;
    c.Decoded = counts.Decoded.load();
    c.HandedOver = counts.HandedOver.load();
    c.DroppedAtHandOver = counts.DroppedAtHandOver.load();
    c.DroppedWaiting = counts.DroppedWaiting.load();
    c.Converted = counts.Converted.load();
    c.Painted = counts.Painted.load();
    return c;
}

bool VideoPipeline::PushPacket(AVPacket &Packet)
{
    if (!pending)
        return false;
    return PushJoinedPacket(Packet, *pending, has_pending, [this](AVPacket &joined) { return ParsePacket(joined); });
}

bool VideoPipeline::ParsePacket(AVPacket &Packet)
{
    if (!parser || !codec_ctx)
        return false;
    std::uint8_t *outData = nullptr;
    int outSize = 0;
    const int used = av_parser_parse2(parser.get(), codec_ctx.get(), &outData, &outSize, Packet.data, Packet.size,
                                      AV_NOPTS_VALUE, AV_NOPTS_VALUE, -1);
    // In complete-frames mode the parser hands the packet back whole.
    if (used != Packet.size || outSize != Packet.size)
        return false;
    if (parser->key_frame == 1)
        Packet.flags |= AV_PKT_FLAG_KEY;
    return DecodePacket(Packet);
}

bool VideoPipeline::DecodePacket(AVPacket &Packet)
{
    if (!decoder_codec_ctx || !decoding_frame || avcodec_send_packet(decoder_codec_ctx.get(), &Packet) < 0)
        return false;
    const int result = avcodec_receive_frame(decoder_codec_ctx.get(), decoding_frame.get());
    if (result == AVERROR(EAGAIN))
        return true;
    if (result != 0)
        return false;
    ++counts.Decoded;
    // Never wait for the renderer: a busy one makes this frame drop.
    if (Host.Accepting() && PicObj.TryEnter()) {
        if (rendering_frame_fresh)
            ++counts.DroppedWaiting;
        SwapFrames();
        rendering_frame_fresh = true;
        ++counts.HandedOver;
        PicObj.Pulse();
        PicObj.Leave();
        // The frame swapped out is no longer wanted: its picture goes back to
        // the decoder's pool now, not when the next frame overwrites it.
        av_frame_unref(decoding_frame.get());
    } else {
        ++counts.DroppedAtHandOver;
    }
    return true;
}

void VideoPipeline::SwapFrames() { decoding_frame.swap(rendering_frame); }

void VideoPipeline::WakeRenderer()
{
    PicObj.Enter();
    PicObj.Pulse();
    PicObj.Leave();
}

void VideoPipeline::RenderLoop()
{
    const std::int32_t generation = RenderGeneration.load();
    while (FRunning.load()) {
        PicObj.Enter();
        // Waits for a frame while the last painting step is done; a pulse sent
        // while this task was converting is not needed, the flags tell.
        while (FRunning.load() && !(rendering_frame_consumed.load() && (rendering_frame_fresh || reconvert)))
            PicObj.Wait(kRenderWaitMs);
        if (!FRunning.load()) {
            PicObj.Leave();
            return;
        }
        std::unique_lock source(SourceLock);
        // A new size of the display converts the last frame again.
        if (!rendering_frame_fresh && !converting_frame->data[0]) {
            reconvert = false;
            PicObj.Leave();
            continue;
        }
        rendering_frame_consumed.store(false);
        // Taken out of the hand-over: the decoder may hand the next frame over
        // while this one is converted.
        if (rendering_frame_fresh) {
            converting_frame.swap(rendering_frame);
            av_frame_unref(rendering_frame.get());
        }
        rendering_frame_fresh = false;
        reconvert = false;
        PicObj.Leave();
        const PictureSize frameSize{converting_frame->width, converting_frame->height};
        const bool change_size = !(frameSize == converted_source);
        if (!ConvertRenderingFrame()) {
            source.unlock();
            Host.ConversionFailed();
            return;
        }
        converted_source = frameSize;
        source.unlock();
        ++counts.Converted;
        if (FRunning.load()) {
            Host.PostToUi([this, alive = std::weak_ptr(AliveToken), generation, frameSize, change_size] {
                if (alive.lock())
                    PaintFrame(generation, frameSize, change_size);
            });
        }
    }
}

bool VideoPipeline::PrepareTarget(PictureSize source)
{
    const PictureSize target = FitPicture(source, DisplayArea.load()).Size();
    if (scale_ctx && source == scaler_source && target == scaler_target && frame_rgba &&
        frame_rgba->width == target.Width && frame_rgba->height == target.Height)
        return true;
    if (!(source == scaler_source && target == scaler_target) || !scale_ctx) {
        scale_ctx = CreateBgraScaler(source.Width, source.Height, target.Width, target.Height);
        scaler_source = source;
        scaler_target = target;
    }
    if (!frame_rgba || frame_rgba->width != target.Width || frame_rgba->height != target.Height)
        frame_rgba = AllocBgraFrame(target.Width, target.Height);
    return scale_ctx && frame_rgba;
}

bool VideoPipeline::ConvertRenderingFrame()
{
    const AVFrame &source = *converting_frame;
    return PrepareTarget({source.width, source.height}) && ConvertToBgra(*scale_ctx, source, *frame_rgba);
}

void VideoPipeline::PrepareFrameSize(int width, int height)
{
    if (!FrameSizeAllowed(width, height) || !PrepareTarget({width, height}))
        return;
    // The buffer the converted frames alternate with. Neither is touched here:
    // on huge pages a first conversion costs a few page faults.
    std::lock_guard lock(FrameRgbaLock);
    if (!frame_shown || frame_shown->width != frame_rgba->width || frame_shown->height != frame_rgba->height) {
        picture_shown = QImage();
        frame_shown = AllocBgraFrame(frame_rgba->width, frame_rgba->height);
    }
}

void VideoPipeline::SetDisplayArea(int width, int height)
{
    DisplayArea.store({width, height});
    PicObj.Enter();
    reconvert = true;
    PicObj.Pulse();
    PicObj.Leave();
}

QImage VideoPipeline::FullSizePicture()
{
    std::lock_guard source(SourceLock);
    if (!converting_frame || !converting_frame->data[0])
        return {};
    const AVFrame &frame = *converting_frame;
    FramePtr full = AllocBgraFrame(frame.width, frame.height);
    ScalerPtr scaler = CreateBgraScaler(frame.width, frame.height, frame.width, frame.height);
    if (!full || !scaler || !ConvertToBgra(*scaler, frame, *full))
        return {};
    return WrapBgraFrame(*full).copy();
}

void VideoPipeline::PaintFrame(std::int32_t generation, PictureSize frameSize, bool change_size)
{
    {
        std::lock_guard lock(FrameRgbaLock);
        // After the teardown began, or for an earlier session, nothing is touched.
        if (!FRunning.load() || generation != Generation || !frame_rgba || !FRemoteCanvas)
            return;
        // The converted frame goes on screen without a copy of its rows; the
        // frame shown until now, which the canvas no longer uses, is converted into next.
        std::swap(frame_rgba, frame_shown);
        std::swap(picture_rgba, picture_shown);
        if (picture_shown.constBits() != frame_shown->data[0] || picture_shown.width() != frame_shown->width ||
            picture_shown.height() != frame_shown->height)
            picture_shown = WrapBgraFrame(*frame_shown);
        // The step ends when the canvas has painted the picture, which may be at
        // once; a canvas that does not paint (hidden, no room) ends it after a while.
        awaiting_paint = true;
        FRemoteCanvas->ShowPicture(picture_shown, QSize(frameSize.Width, frameSize.Height));
    }
    ++counts.Painted;
    if (change_size && Host.FrameSizeChanged)
        Host.FrameSizeChanged(frameSize.Width, frameSize.Height);
    if (awaiting_paint && PaintPacer)
        PaintPacer->start(kPaintWaitMs);
}

void VideoPipeline::CanvasPainted()
{
    if (awaiting_paint)
        FinishPainting();
}

void VideoPipeline::FinishPainting()
{
    awaiting_paint = false;
    if (PaintPacer)
        PaintPacer->stop();
    rendering_frame_consumed.store(true);
    // Wakes the render task for a frame handed over meanwhile. Never waits: a
    // busy lock means the decoder is handing a frame over (and pulses itself).
    if (FRunning.load() && PicObj.TryEnter()) {
        if (rendering_frame_fresh)
            PicObj.Pulse();
        PicObj.Leave();
    }
}

} // namespace pivrel
