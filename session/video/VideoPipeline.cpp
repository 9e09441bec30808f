#include "VideoPipeline.h"

#include "session/ui/RemoteCanvas.h"
#include "session/video/BgraConversion.h"
#include "session/video/BgraPicture.h"
#include "session/video/ConfigPacketJoin.h"

#include <QTimer>

#include <utility>

namespace pivrel {

namespace {
constexpr int kRenderWaitMs = 1000;
// A painting step whose picture the canvas has not painted by then ends anyway.
constexpr int kPaintWaitMs = 100;
}

TVideoPipeline::TVideoPipeline(const std::atomic<bool> &running, TVideoPipelineHost host)
    : FRunning(running), Host(std::move(host)), AliveToken(std::make_shared<TVideoPipeline *>(this))
{
}

TVideoPipeline::~TVideoPipeline() = default;

void TVideoPipeline::SetCanvas(TRemoteCanvas *canvas)
{
    FRemoteCanvas = canvas;
    if (canvas)
        canvas->OnPainted = [this] { CanvasPainted(); };
}

void TVideoPipeline::InitSession()
{
    codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    codec_ctx.reset(avcodec_alloc_context3(codec));
    // One decoder thread (the default): frame threading would delay every frame.
    decoder_codec_ctx.reset(avcodec_alloc_context3(codec));
    if (decoder_codec_ctx)
        avcodec_open2(decoder_codec_ctx.get(), codec, nullptr);
    parser.reset(av_parser_init(AV_CODEC_ID_H264));
    if (parser)
        parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
    decoding_frame.reset(av_frame_alloc());
    rendering_frame.reset(av_frame_alloc());
    converting_frame.reset(av_frame_alloc());
    scale_ctx = CreateBgraScaler(1, 1);
    frame_rgba = AllocBgraFrame(1, 1);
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

void TVideoPipeline::ReleaseDecoder()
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
}

TVideoCounts TVideoPipeline::Counts() const
{
    TVideoCounts c;
    c.Decoded = counts.Decoded.load();
    c.HandedOver = counts.HandedOver.load();
    c.DroppedAtHandOver = counts.DroppedAtHandOver.load();
    c.DroppedWaiting = counts.DroppedWaiting.load();
    c.Converted = counts.Converted.load();
    c.Painted = counts.Painted.load();
    return c;
}

bool TVideoPipeline::PushPacket(AVPacket &Packet)
{
    if (!pending)
        return false;
    return PushJoinedPacket(Packet, *pending, has_pending, [this](AVPacket &joined) { return ParsePacket(joined); });
}

bool TVideoPipeline::ParsePacket(AVPacket &Packet)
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

bool TVideoPipeline::DecodePacket(AVPacket &Packet)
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
    } else {
        ++counts.DroppedAtHandOver;
    }
    return true;
}

void TVideoPipeline::SwapFrames() { decoding_frame.swap(rendering_frame); }

void TVideoPipeline::WakeRenderer()
{
    PicObj.Enter();
    PicObj.Pulse();
    PicObj.Leave();
}

void TVideoPipeline::RenderLoop()
{
    const std::int32_t generation = RenderGeneration.load();
    while (FRunning.load()) {
        PicObj.Enter();
        // Waits for a frame while the last painting step is done; a pulse sent
        // while this task was converting is not needed, the flags tell.
        while (FRunning.load() && !(rendering_frame_consumed.load() && rendering_frame_fresh))
            PicObj.Wait(kRenderWaitMs);
        if (!FRunning.load()) {
            PicObj.Leave();
            return;
        }
        rendering_frame_consumed.store(false);
        rendering_frame_fresh = false;
        // Taken out of the hand-over: the decoder may hand the next frame over
        // while this one is converted.
        converting_frame.swap(rendering_frame);
        PicObj.Leave();
        bool change_size = false;
        if (!ConvertRenderingFrame(change_size)) {
            Host.ConversionFailed();
            return;
        }
        ++counts.Converted;
        if (FRunning.load()) {
            Host.PostToUi([this, alive = std::weak_ptr(AliveToken), generation, change_size] {
                if (alive.lock())
                    PaintFrame(generation, change_size);
            });
        }
    }
}

bool TVideoPipeline::ConvertRenderingFrame(bool &change_size)
{
    const AVFrame &source = *converting_frame;
    if (!frame_rgba || !scale_ctx || source.width != frame_rgba->width || source.height != frame_rgba->height) {
        change_size = true;
        frame_rgba.reset();
        scale_ctx = CreateBgraScaler(source.width, source.height);
        frame_rgba = AllocBgraFrame(source.width, source.height);
    }
    return scale_ctx && frame_rgba && ConvertToBgra(*scale_ctx, source, *frame_rgba);
}

void TVideoPipeline::PaintFrame(std::int32_t generation, bool change_size)
{
    int width = 0;
    int height = 0;
    {
        std::lock_guard lock(FrameRgbaLock);
        // After the teardown began, or for an earlier session, nothing is touched.
        if (!FRunning.load() || generation != Generation || !frame_rgba || !FRemoteCanvas)
            return;
        // The converted frame goes on screen without a copy of its rows; the
        // frame shown until now, which the canvas no longer uses, is converted into next.
        std::swap(frame_rgba, frame_shown);
        std::swap(picture_rgba, picture_shown);
        width = frame_shown->width;
        height = frame_shown->height;
        if (picture_shown.constBits() != frame_shown->data[0] || picture_shown.width() != width ||
            picture_shown.height() != height)
            picture_shown = WrapBgraFrame(*frame_shown);
        if (!frame_rgba || frame_rgba->width != width || frame_rgba->height != height) {
            picture_rgba = QImage();
            frame_rgba = AllocBgraFrame(width, height);
        }
        FRemoteCanvas->ShowPicture(picture_shown);
    }
    ++counts.Painted;
    if (change_size && Host.FrameSizeChanged)
        Host.FrameSizeChanged(width, height);
    // The step ends when the canvas has painted the picture; a canvas that does
    // not paint (hidden, no room) ends it after a while.
    awaiting_paint = true;
    if (PaintPacer)
        PaintPacer->start(kPaintWaitMs);
}

void TVideoPipeline::CanvasPainted()
{
    if (awaiting_paint)
        FinishPainting();
}

void TVideoPipeline::FinishPainting()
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
