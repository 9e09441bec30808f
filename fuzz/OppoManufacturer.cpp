// The output of "adb shell getprop ro.product.manufacturer".
#include "fuzz/FuzzCheck.h"
#include "shell/main/FlowRules.h"

#include <algorithm>

using namespace pivrel;

namespace {
bool IsAscii(const std::string &text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 128; });
}

// The same rule, for ASCII text only.
bool ReadsOppo(const std::string &text)
{
    // Bytes above 32 count as text. Spaces and control characters, which are 32 or below, are
    // trimmed from both ends.
    const std::size_t begin = std::find_if(text.begin(), text.end(), [](char c) { return c > 32; }) - text.begin();
    std::size_t end = text.size();
    while (end > begin && text[end - 1] <= 32)
        --end;
    std::string name = text.substr(begin, end - begin);
    // Lowercases ASCII letters only. For example, " OPPO\r\n" reads as "oppo".
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    return name == "oppo";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string output = fuzz::Text(data, size);
    const bool oppo = IsOppoManufacturer(output);
    // Text with bytes of 128 or more is not compared, since ReadsOppo is written for ASCII only.
    if (IsAscii(output))
        fuzz::Require(oppo == ReadsOppo(output), "oppo in any case, blanks around");
    return 0;
}
