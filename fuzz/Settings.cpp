// "settings.cfg": read, written out, read again.
#include "shell/config/Settings.h"
#include "fuzz/FuzzCheck.h"
#include "shell/json/LenientJson.h"

using namespace pivrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    nlohmann::ordered_json document;
    ParseKeepingPrefix(fuzz::Text(data, size), document);
    // Whatever part of the document parsed is turned into settings. Both qualities must come out
    // between 0 and 8 whatever the input says.
    Settings settings = SettingsFromDocument(document);
    fuzz::Require(settings.UsbQuality >= 0 && settings.UsbQuality <= 8 && settings.WiFiQuality >= 0 &&
                      settings.WiFiQuality <= 8,
                  "qualities are 0 to 8");

    nlohmann::ordered_json written;
    fuzz::Require(ParseKeepingPrefix(SettingsFileText(settings), written), "the file written is whole JSON");
    // The read-back is compared with FirstRun set to false, so the written file must read back
    // with FirstRun false.
    settings.FirstRun = false;
    fuzz::Require(SettingsFromDocument(written) == settings, "the file written reads back the same settings");
    return 0;
}
