// The video connection as the session's decode task reads it: the device
// information block, then packets, configuration packets joined to the next
// frame, each through the H.264 parser and decoder (one thread, as the
// session sets it up) and the conversion of every decoded frame to BGRA.
#include "fuzz/FuzzCheck.h"
#include "session/video/BgraConversion.h"
#include "session/video/ConfigPacketJoin.h"
#include "session/video/VideoStreamFormat.h"

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

using namespace pivrel;

namespace {

struct Decoder {
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    CodecContextPtr parserContext{avcodec_alloc_context3(codec)};
    CodecContextPtr context{avcodec_alloc_context3(codec)};
    ParserPtr parser{av_parser_init(AV_CODEC_ID_H264)};
    FramePtr frame{av_frame_alloc()};
    ScalerPtr scaler;
    FramePtr bgra;

    Decoder()
    {
        avcodec_open2(context.get(), codec, nullptr);
        parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
    }

    bool Convert()
    {
        if (!bgra || frame->width != bgra->width || frame->height != bgra->height) {
            bgra = AllocBgraFrame(frame->width, frame->height);
            scaler = CreateBgraScaler(frame->width, frame->height, frame->width, frame->height);
        }
        return bgra && scaler && ConvertToBgra(*scaler, *frame, *bgra);
    }

    bool Parse(AVPacket &packet)
    {
        std::uint8_t *out = nullptr;
        int outSize = 0;
        const int used = av_parser_parse2(parser.get(), parserContext.get(), &out, &outSize, packet.data, packet.size,
                                          AV_NOPTS_VALUE, AV_NOPTS_VALUE, -1);
        if (used != packet.size || outSize != packet.size)
            return false;
        if (avcodec_send_packet(context.get(), &packet) < 0)
            return false;
        const int result = avcodec_receive_frame(context.get(), frame.get());
        if (result == AVERROR(EAGAIN))
            return true;
        return result == 0 && Convert();
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < kDeviceInfoSize)
        return 0;
    std::array<std::uint8_t, kDeviceInfoSize> block{};
    std::memcpy(block.data(), data, block.size());
    const std::optional<DeviceInfo> info = ParseDeviceInfo(block);
    if (!info)
        return 0;
    fuzz::Require(info->Name.size() <= 63 && info->Name.find('\0') == std::string::npos, "the name ends at byte 63");
    fuzz::Require(FrameSizeAllowed(info->Width, info->Height), "only sizes a phone can have are taken");

    // The connection hands out what it has in pieces of a few kilobytes.
    std::size_t offset = kDeviceInfoSize;
    const ByteReader read = [&](std::uint8_t *to, std::size_t count) -> std::ptrdiff_t {
        const std::size_t piece = std::min({count, size - offset, std::size_t{4096}});
        std::memcpy(to, data + offset, piece);
        offset += piece;
        return static_cast<std::ptrdiff_t>(piece);
    };

    // Made for the first whole packet only: a decoder is most of the cost of a run.
    std::optional<Decoder> decoder;
    PacketPtr packet(av_packet_alloc());
    PacketPtr pending(av_packet_alloc());
    bool hasPending = false;
    while (ReadVideoPacket(read, *packet)) {
        fuzz::Require(packet->size > 0 && static_cast<std::uint32_t>(packet->size) <= kMaxPacketLength,
                      "packets keep to the length limit");
        const bool ok = PushJoinedPacket(*packet, *pending, hasPending, [&decoder](AVPacket &joined) {
            if (!decoder)
                decoder.emplace();
            return decoder->Parse(joined);
        });
        av_packet_unref(packet.get());
        fuzz::Require(!hasPending || pending->size <= static_cast<int>(kMaxPacketLength),
                      "configuration packets keep to the length limit");
        if (!ok)
            break;
    }
    fuzz::Require(packet->size == 0 && packet->data == nullptr, "a failed read leaves the packet empty");
    if (hasPending)
        av_packet_unref(pending.get());
    return 0;
}
