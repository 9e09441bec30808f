/*
 * Reads a raw H.264 file whole, lets FFmpeg's parser split it into access units, and appends each
 * unit to an H264Stream as packets shaped the way a phone sends them. LoadH264Stream drives the
 * parser and hands each access unit to AddAccessUnit. AddAccessUnit uses FirstSliceOffset to split
 * off whatever comes before the first slice as a separate configuration packet, numbers the
 * remaining frame packets in order, and adds up their bytes.
 */
#include "bench/H264Stream.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <fstream>
#include <iterator>

namespace pivrel::bench {
namespace {

// Offset of the first slice NAL unit (type 1 or 5) of an access unit, or 0.
std::size_t FirstSliceOffset(const std::vector<std::uint8_t> &au)
{
    // Scans for 3-byte start codes, and the i + 3 bound keeps the NAL header byte at au[i + 3] in
    // range. Example: an SPS and a PPS, then 00 00 00 01 65 at offset 20, match at i = 21 with
    // type 5; the zero at 20 is included, so 20 is returned.
    for (std::size_t i = 0; i + 3 < au.size(); ++i) {
        if (au[i] == 0 && au[i + 1] == 0 && au[i + 2] == 1) {
            const int type = au[i + 3] & 0x1F;
            if (type == 1 || type == 5) {
                const std::size_t start = (i > 0 && au[i - 1] == 0) ? i - 1 : i;
                return start;
            }
            // Skips the rest of a start code that does not begin a slice; the loop's ++i then
            // lands on the byte after its header.
            i += 2;
        }
    }
    // A result of 0 means either no slice or a slice at the very start, and in both cases the
    // caller keeps the unit whole.
    return 0;
}

void AddAccessUnit(H264Stream &stream, std::vector<std::uint8_t> au)
{
    const std::size_t slice = FirstSliceOffset(au);
    if (slice > 0) {
        // Configuration ahead of the slice travels as its own packet, as a phone sends it.
        StreamPacket config;
        config.config = true;
        config.payload.assign(au.begin(), au.begin() + static_cast<std::ptrdiff_t>(slice));
        stream.bytes += config.payload.size();
        stream.packets.push_back(std::move(config));
        au.erase(au.begin(), au.begin() + static_cast<std::ptrdiff_t>(slice));
    }
    StreamPacket frame;
    // Configuration packets keep frame -1, and frame packets are numbered 0, 1, 2 and so on in the
    // order they arrive.
    frame.frame = stream.frames++;
    frame.payload = std::move(au);
    stream.bytes += frame.payload.size();
    stream.packets.push_back(std::move(frame));
}

} // namespace

bool LoadH264Stream(const std::string &path, H264Stream &stream, std::string &error)
{
    std::ifstream file(path, std::ios::binary);
    // A missing file and an empty file both end up here with no bytes.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        error = "cannot read " + path;
        return false;
    }
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecParserContext *parser = av_parser_init(AV_CODEC_ID_H264);
    AVCodecContext *context = avcodec_alloc_context3(codec);
    if (!parser || !context) {
        error = "no H.264 parser";
        av_parser_close(parser);
        avcodec_free_context(&context);
        return false;
    }
    // The stream is cleared only once the parser exists, so an early failure leaves it untouched.
    stream = {};
    std::size_t offset = 0;
    for (;;) {
        // An empty input at the end flushes the last access unit.
        const bool flush = offset >= bytes.size();
        std::uint8_t *out = nullptr;
        int outSize = 0;
        // The return value is the number of input bytes the parser consumed. A whole access unit
        // appears in out only once the parser has seen where the next one begins, which is why the
        // last unit needs the flush call.
        const int used =
            av_parser_parse2(parser, context, &out, &outSize, flush ? nullptr : bytes.data() + offset,
                             flush ? 0 : static_cast<int>(bytes.size() - offset), AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (used < 0)
            break;
        offset += static_cast<std::size_t>(used);
        if (outSize > 0)
            AddAccessUnit(stream, std::vector<std::uint8_t>(out, out + outSize));
        if (flush)
            break;
    }
    av_parser_close(parser);
    avcodec_free_context(&context);
    if (stream.frames == 0) {
        error = "no frame in " + path;
        return false;
    }
    return true;
}

} // namespace pivrel::bench
