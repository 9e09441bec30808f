// Device messages on the control connection, arriving in pieces of any size.
#include "session/protocol/DeviceMsg.h"
#include "fuzz/FuzzCheck.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <vector>

using namespace pivrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    // The first bytes choose how the stream is cut; the rest is the stream.
    std::vector<std::size_t> cuts;
    // Up to 16 cut sizes of 1 to 300 bytes each. With no cuts, each read takes as much as the
    // reader has room for.
    for (int i = input.ConsumeIntegralInRange(0, 16); i > 0; --i)
        cuts.push_back(input.ConsumeIntegralInRange<std::size_t>(1, 300));
    const std::vector<std::uint8_t> stream = input.ConsumeRemainingBytes<std::uint8_t>();

    std::vector<std::string> whole;
    // One call over the whole stream is the reference. A negative result marks a broken stream;
    // otherwise it counts the bytes taken by complete messages.
    const std::ptrdiff_t consumed =
        ProcessDeviceMsgs(stream, [&whole](Tdevice_msg msg) { whole.push_back(std::move(msg.text)); });
    fuzz::Require(consumed <= static_cast<std::ptrdiff_t>(stream.size()), "never more than the bytes held");

    DeviceMsgReader reader;
    std::vector<std::string> pieced;
    bool broken = false;
    std::size_t at = 0;
    // Feeds the stream through the reader's own buffer, cycling through the cuts. For example,
    // cuts {5, 2} on 12 bytes give reads of 5, 2 and 5, each also capped by the free space and by
    // what is left.
    for (std::size_t i = 0; at < stream.size(); ++i) {
        const std::span<std::uint8_t> space = reader.FreeSpace();
        fuzz::Require(!space.empty(), "room for the next read while the stream is not broken");
        const std::size_t cut = cuts.empty() ? stream.size() : cuts[i % cuts.size()];
        const std::size_t count = std::min({cut, space.size(), stream.size() - at});
        std::memcpy(space.data(), stream.data() + at, count);
        at += count;
        if (reader.Commit(count, [&pieced](Tdevice_msg msg) { pieced.push_back(std::move(msg.text)); }) ==
            DeviceMsgReader::ReadOutcome::Broken) {
            broken = true;
            break;
        }
    }
    fuzz::Require(pieced == whole, "the same messages however the stream is cut");
    fuzz::Require(broken == (consumed < 0), "broken exactly when the stream is");
    // Only a stream that did not break leaves bytes to compare with the reference.
    if (!broken)
        fuzz::Require(reader.Held() == stream.size() - static_cast<std::size_t>(consumed),
                      "an unfinished message is held whole");
    return 0;
}
