// Video side of a session: device information, packets, decoding, conversion, painting.
#include "RemoteScreen.h"

#include "platform/net/TcpConnection.h"
#include "platform/ui/UiThread.h"
#include "platform/text/Utf8Text.h"
#include "session/video/BgraConversion.h"
#include "session/video/BgraPicture.h"
#include "session/video/ConfigPacketJoin.h"
#include "session/video/VideoStreamFormat.h"

#include <array>

namespace pivrel {

namespace {
constexpr int kRenderWaitMs = 1000;
}

void TRemote::InitSession()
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
    scale_ctx = CreateBgraScaler(1, 1);
    frame_rgba = AllocBgraFrame(1, 1);
    if (!pending)
        pending.reset(av_packet_alloc());

    FDeviceWidth.store(1);
    FDeviceHeight.store(1);
    FRemoteCanvas->SetBitmapSize(1, 1);

    if (!PaintPacer) {
        PaintPacer = std::make_unique<QTimer>();
        PaintPacer->setSingleShot(true);
        PaintPacer->setTimerType(Qt::PreciseTimer);
        QObject::connect(PaintPacer.get(), &QTimer::timeout, PaintPacer.get(), [this] { FinishPainting(); });
    }
    PaintPacer->stop();

    FRunning.store(true);
    FConnected.store(false);
    has_pending = false;
    rendering_frame_consumed.store(true);
    rendering_frame_fresh = false;
    TunnelForward.store(false);
    StartServerPid.store(0);

    CSAState = false;
    vfinger_down = false;
    TouchPoints.clear();
    HasMousePoint = false;
    WheelSteps.Reset();
}

void TRemote::ReleaseDecoder()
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
    rendering_frame.reset();
    decoding_frame.reset();
    parser.reset();
    decoder_codec_ctx.reset();
    codec_ctx.reset();
}

bool TRemote::ReadDeviceInfo(TSessionContext &context)
{
    const std::shared_ptr<TTcpConnection> video = CurrentVideoSocket();
    std::array<std::uint8_t, kDeviceInfoSize> bytes{};
    if (!video || video->ReadExact(bytes) != TReadStatus::Ok)
        return false;
    const std::optional<TDeviceInfo> parsed = ParseDeviceInfo(bytes);
    if (!parsed)
        return false;
    const TDeviceInfo &info = *parsed;
    context.DeviceName = DecodeUtf8Lossy(std::span(reinterpret_cast<const std::uint8_t *>(info.Name.data()),
                                                   info.Name.size()));
    {
        TMonitorGuard guard(SerialObj);
        FDeviceName = context.DeviceName;
    }
    FDeviceWidth.store(info.Width);
    FDeviceHeight.store(info.Height);
    return true;
}

bool TRemote::ReceivePacket(AVPacket &Packet)
{
    const std::shared_ptr<TTcpConnection> video = CurrentVideoSocket();
    if (!video)
        return false;
    return ReadVideoPacket([&video](std::uint8_t *data, std::size_t size) { return video->ReadSome({data, size}); },
                           Packet);
}

bool TRemote::PushPacket(AVPacket &Packet)
{
    if (!pending)
        return false;
    return PushJoinedPacket(Packet, *pending, has_pending, [this](AVPacket &joined) { return ParsePacket(joined); });
}

bool TRemote::ParsePacket(AVPacket &Packet)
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

bool TRemote::DecodePacket(AVPacket &Packet)
{
    if (!decoder_codec_ctx || !decoding_frame || avcodec_send_packet(decoder_codec_ctx.get(), &Packet) < 0)
        return false;
    const int result = avcodec_receive_frame(decoder_codec_ctx.get(), decoding_frame.get());
    if (result == AVERROR(EAGAIN))
        return true;
    if (result != 0)
        return false;
    // Never wait for the renderer: a busy one makes this frame drop.
    if (UIAvaliable() && PicObj.TryEnter()) {
        SwapFrames();
        rendering_frame_fresh = true;
        PicObj.Pulse();
        PicObj.Leave();
    }
    return true;
}

void TRemote::SwapFrames() { decoding_frame.swap(rendering_frame); }

void TRemote::RenderLoop(std::int32_t seq)
{
    auto paint = std::make_shared<TPaintContext>();
    paint->Seq = seq;
    while (FRunning.load()) {
        PicObj.Enter();
        bool pulsed = false;
        while (FRunning.load() && !pulsed)
            pulsed = PicObj.Wait(kRenderWaitMs);
        if (!FRunning.load()) {
            PicObj.Leave();
            return;
        }
        if (!rendering_frame_consumed.load()) {
            PicObj.Leave();
            continue;
        }
        rendering_frame_consumed.store(false);
        rendering_frame_fresh = false;
        paint->change_size = false;
        if (!ConvertRenderingFrame(*paint)) {
            FRunning.store(false);
            TerminateServerProcess();
            PicObj.Leave();
            return;
        }
        PicObj.Leave();
        if (FRunning.load()) {
            QueueToUi([this, alive = std::weak_ptr(AliveToken), paint] {
                if (alive.lock())
                    PaintFrame(paint);
            });
        }
    }
}

bool TRemote::ConvertRenderingFrame(TPaintContext &paint)
{
    const AVFrame &source = *rendering_frame;
    if (!frame_rgba || !scale_ctx || source.width != frame_rgba->width || source.height != frame_rgba->height) {
        paint.change_size = true;
        frame_rgba.reset();
        scale_ctx = CreateBgraScaler(source.width, source.height);
        frame_rgba = AllocBgraFrame(source.width, source.height);
    }
    return scale_ctx && frame_rgba && ConvertToBgra(*scale_ctx, source, *frame_rgba);
}

void TRemote::PaintFrame(const std::shared_ptr<TPaintContext> &paint)
{
    int width = 0;
    int height = 0;
    {
        std::lock_guard lock(FrameRgbaLock);
        // After the teardown began, or for an earlier session, nothing is touched.
        if (!FRunning.load() || paint->Seq != FSessionSeq.load() || !frame_rgba)
            return;
        // The converted frame goes on screen without a copy of its rows; the
        // frame shown until now, which the bitmap no longer uses, is converted into next.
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
    if (paint->change_size) {
        FDeviceWidth.store(width);
        FDeviceHeight.store(height);
        if (OnScreenChanged)
            OnScreenChanged();
    }
    FinishPaintingAfterHalfARefresh();
}

void TRemote::FinishPaintingAfterHalfARefresh()
{
    // A display shows at most one picture a refresh; frames that the render task
    // finds meanwhile are dropped, as when it finds a painting step unfinished.
    // Half a refresh keeps every frame of a stream at the display's own rate.
    const int wait = FRemoteCanvas ? FRemoteCanvas->RefreshPeriodMs() / 2 : 0;
    if (wait > 0 && PaintPacer)
        PaintPacer->start(wait);
    else
        FinishPainting();
}

void TRemote::FinishPainting()
{
    rendering_frame_consumed.store(true);
    // A frame handed over while this step was unfinished would wait for the next
    // one: wake the render task for it now. Never waits: a busy lock means the
    // decoder is handing a frame over (and pulses itself).
    if (FRunning.load() && PicObj.TryEnter()) {
        if (rendering_frame_fresh)
            PicObj.Pulse();
        PicObj.Leave();
    }
}

} // namespace pivrel
