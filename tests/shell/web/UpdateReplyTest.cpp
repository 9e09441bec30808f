/*
 * Table tests for three pure helpers. ParseUpdateReply turns a service reply into an UpdateReply.
 * DecideOffer decides whether and how an offer is shown, from the update code, the version, the
 * kind of check and the skipped version. The address builders make the site and feedback page
 * URLs.
 */
#include "shell/web/UpdateReply.h"
#include "shell/web/WebPages.h"

#include <gtest/gtest.h>

using namespace pivrel;
using Json = nlohmann::ordered_json;

// Unknown members such as z are ignored, and anything but an object gives all defaults. update
// accepts an integer or integer text ("2" gives 2), and falls back to 0 for "2x", for 1.5 or for a
// value too large. Other non-string members keep their JSON text: 16 becomes "16", the object its
// compact dump, and null an empty string.
TEST(UpdateReply, MembersAsTheClientReadsThem)
{
    const struct {
        const char *name;
        Json reply;
        UpdateReply expected;
    } cases[] = {
        {"full offer",
         Json::parse(R"({"url":"https://h/x.exe","hash":"AB","update":1,"version":"1.6","detail":"d","z":1})"),
         {"https://h/x.exe", "AB", 1, "1.6", "d"}},
        {"missing members", Json::object(), {}},
        {"not an object", Json::array({1, 2}), {}},
        {"null document", Json(), {}},
        {"update as text", Json::parse(R"({"update":"2"})"), {"", "", 2, "", ""}},
        {"update not an integer", Json::parse(R"({"update":"2x"})"), {}},
        {"update a fraction", Json::parse(R"({"update":1.5})"), {}},
        {"update too large", Json::parse(R"({"update":18446744073709551615})"), {}},
        {"other types in their JSON text",
         Json::parse(R"({"version":16,"detail":{"a":true},"url":null})"),
         {"", "", 0, "16", R"({"a":true})"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseUpdateReply(c.reply), c.expected);
    }
}

// Expected holds {Show, ClearSkip, OnlyUpdate}. Only update above 0 is shown. A start check hides
// the skipped version, while a manual check still shows it without clearing the skip. Any offer
// shown on start clears the skip. Only update 2 hides the other buttons; update 3 keeps them.
TEST(UpdateOffer, StartAndManualChecksAgainstTheSkippedVersion)
{
    const struct {
        const char *name;
        std::int64_t update;
        const char *version;
        bool isStart;
        const char *skip;
        OfferDecision expected;
    } cases[] = {
        {"newer on start", 1, "1.6", true, "", {true, true, false}},
        {"not offered", 0, "1.6", true, "", {false, false, false}},
        {"negative update", -1, "1.6", false, "", {false, false, false}},
        {"skipped version on start", 1, "1.6", true, "1.6", {false, false, false}},
        {"other version on start forgets the skip", 1, "1.7", true, "1.6", {true, true, false}},
        {"skipped version on a manual check", 1, "1.6", false, "1.6", {true, false, false}},
        {"mandatory update", 2, "1.6", false, "", {true, false, true}},
        {"update 3 keeps the buttons", 3, "1.6", false, "", {true, false, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const OfferDecision d = DecideOffer(c.update, c.version, c.isStart, c.skip);
        EXPECT_EQ(d.Show, c.expected.Show);
        EXPECT_EQ(d.ClearSkip, c.expected.ClearSkip);
        EXPECT_EQ(d.OnlyUpdate, c.expected.OnlyUpdate);
    }
}

// Query values are percent-encoded: braces become %7B and %7D, and in "a&b=c d" the &, = and space
// become %26, %3D and %20, so a value cannot split into further parameters.
TEST(WebPages, AddressesCarryLanguageAndIdentifierEncoded)
{
    const std::string root = "https://pivrel.example";
    EXPECT_EQ(FeedbackPageUrl(root, "", "{0A1B-C2}"), "https://pivrel.example/feedback/?lang=&uuid=%7B0A1B-C2%7D");
    EXPECT_EQ(SitePageUrl(root, "", "{0A1B-C2}"), "https://pivrel.example?lang=&uuid=%7B0A1B-C2%7D");
    EXPECT_EQ(SitePageUrl(root, "de", "a&b=c d"), "https://pivrel.example?lang=de&uuid=a%26b%3Dc%20d");
}
