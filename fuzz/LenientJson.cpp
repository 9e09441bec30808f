// The lenient JSON reader behind the settings, devices and guide files and the
// web replies.
#include "shell/json/LenientJson.h"
#include "fuzz/FuzzCheck.h"
#include "shell/json/JsonText.h"

using namespace pivrel;
using Json = nlohmann::ordered_json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text = fuzz::Text(data, size);
    Json document;
    const bool whole = ParseKeepingPrefix(text, document);
    if (whole)
        fuzz::Require(document == Json::parse(text, nullptr, false),
                      "a whole text reads as the strict parser reads it");

    // Whatever was kept is a document that writes out and reads back the same.
    const std::string compact = CompactJson(document);
    Json again;
    fuzz::Require(ParseKeepingPrefix(compact, again), "the kept document writes out as whole JSON");
    fuzz::Require(CompactJson(again) == compact, "and reads back the same");
    return 0;
}
