/*
 * Checks the statistics request builder and the digest helpers against independent references.
 * StatHash must equal Qt's SHA-1 hex of the listed value bytes plus the salt, and StatRequest must
 * write its members in a fixed order that ends with that hash. LocalSecondsAsUtc is run under
 * several POSIX TZ settings. Sha1FileHex and DigestMatches are checked on real temporary files and
 * a FIFO.
 */
#include "shell/web/StatRequest.h"
#include "shell/web/Digest.h"
#include "tests/platform/files/FifoTrap.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

using namespace pivrel;

namespace {
// Reference digest computed by Qt, not by the code under test, as lowercase hex; the equality
// checks therefore also require lowercase output from StatHash and Sha1FileHex.
std::string QtSha1(const std::string &bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha1).toHex().toStdString();
}

struct RequestCase {
    const char *name;
    StatFields fields;
    const char *body;        // the compact request without its "hash"
    const char *hashedBytes; // what the digest covers, before the salt
};

// In this table, t is left out when the optional is empty and then adds nothing to hashedBytes.
// When present it sits between version and ts, so t=0 with ts=1610367000 hashes as 1.5.1, then 0,
// then 1610367000. lang is empty in every row.
const RequestCase kRequests[] = {
    {"start",
     {"", "linux", "{0A1B2C3D-0000-1111-2222-333344445555}", "1.5.1", std::nullopt, 1610366400},
     R"({"lang":"","fl":"linux","uuid":"{0A1B2C3D-0000-1111-2222-333344445555}","version":"1.5.1","ts":1610366400)",
     "linux{0A1B2C3D-0000-1111-2222-333344445555}1.5.11610366400"},
    {"first ping",
     {"", "linux", "{U}", "1.5.1", 0, 1610367000},
     R"({"lang":"","fl":"linux","uuid":"{U}","version":"1.5.1","t":0,"ts":1610367000)",
     "linux{U}1.5.101610367000"},
    {"past 2038 the member wraps, the digest keeps the count",
     {"", "WinStore", "{U}", "1.5.1", 7, 2147483648LL},
     R"({"lang":"","fl":"WinStore","uuid":"{U}","version":"1.5.1","t":7,"ts":-2147483648)",
     "WinStore{U}1.5.172147483648"},
    {"before 1970",
     {"", "linux", "{U}", "1.5.1", std::nullopt, -5},
     R"({"lang":"","fl":"linux","uuid":"{U}","version":"1.5.1","ts":-5)",
     "linux{U}1.5.1-5"},
    {"non-ASCII text is hashed as UTF-8",
     {"", "kan\xC3\xA4l", "{U}", "1.5.1", std::nullopt, 1},
     R"({"lang":"","fl":"kan\u00e4l","uuid":"{U}","version":"1.5.1","ts":1)",
     "kan\xC3\xA4l{U}1.5.11"},
};
} // namespace

TEST(StatRequest, MembersInOrderAndTheDigestOverTheValuesAndSalt)
{
    const std::string salt = "s4Lt!x";
    for (const auto &c : kRequests) {
        SCOPED_TRACE(c.name);
        // The expected digest is SHA-1 over hashedBytes followed directly by the salt.
        const std::string expectedHash = QtSha1(std::string(c.hashedBytes) + salt);
        EXPECT_EQ(StatHash(c.fields, salt), expectedHash);
        // Compact dump with ensure_ascii off, so non-ASCII text stays as raw UTF-8 in the output.
        const std::string body = StatRequest(c.fields, salt).dump(-1, ' ', false);
        const std::string expectedBody =
            nlohmann::ordered_json::parse(std::string(c.body) + R"(,"hash":")" + expectedHash + "\"}")
                .dump(-1, ' ', false);
        EXPECT_EQ(body, expectedBody);
    }
}

TEST(StatRequest, TheSaltChangesTheDigest)
{
    const StatFields fields{"", "linux", "{U}", "1.5.1", std::nullopt, 1};
    // Salts that differ only in their last character must give different digests, so that byte of
    // the salt reaches the hash.
    EXPECT_NE(StatHash(fields, "aaaaaa"), StatHash(fields, "aaaaab"));
}

TEST(StatRequest, LocalWallClockIsCountedAsUtc)
{
    // 2021-01-11 12:00:00 local time gives what a UTC clock showing 12:00 gives.
    const char *old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    const struct {
        const char *tz;
        std::int64_t utcOffset;
    } zones[] = {{"UTC0", 0}, {"XXX-05:30", 19800}, {"YYY+08", -28800}};
    const std::int64_t wall = 1610366400; // 2021-01-11 12:00:00
    for (const auto &zone : zones) {
        SCOPED_TRACE(zone.tz);
        ::setenv("TZ", zone.tz, 1);
        ::tzset();
        // The UTC instant at which this zone's clock reads wall: for XXX-05:30 it is wall-19800.
        // LocalSecondsAsUtc must return wall itself, counting the local wall-clock seconds as if
        // they were UTC.
        const auto now = std::chrono::system_clock::from_time_t(static_cast<std::time_t>(wall - zone.utcOffset));
        EXPECT_EQ(LocalSecondsAsUtc(now), wall);
    }
    // Puts TZ back exactly, unsetting it if it was unset, and calls tzset again so later tests see
    // the original zone.
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// A FIFO under the download's temporary name: Sha1FileHex must return no value for it, and
// FifoTrap must not report Sprung afterwards.
TEST(Digest, FileDigestOfAFifoFailsAtOnce)
{
    // The folder name carries the process id, so concurrent test processes do not share it.
    const auto folder = std::filesystem::temp_directory_path() / ("pivrel-digest-fifo-" + std::to_string(::getpid()));
    std::filesystem::create_directory(folder);
    {
        test::FifoTrap fifo((folder / "NewSetup.tmp").string(), std::chrono::seconds(10));
        ASSERT_TRUE(fifo.Made());
        EXPECT_FALSE(Sha1FileHex((folder / "NewSetup.tmp").string()).has_value());
        EXPECT_FALSE(fifo.Sprung());
    }
    // Runs after the inner scope has destroyed the trap.
    std::filesystem::remove_all(folder);
}

TEST(Digest, FileDigestAndCaseInsensitiveMatchOnlyAgainstANamedDigest)
{
    const auto path = std::filesystem::temp_directory_path() / ("pivrel-digest-" + std::to_string(::getpid()));
    // 200000 bytes with a NUL at index 7, so a digest that stopped at the first NUL would differ
    // from Qt's digest of the whole content.
    std::string content(200000, 'x');
    content[7] = '\0';
    std::ofstream(path, std::ios::binary) << content;
    const auto digest = Sha1FileHex(path.string());
    ASSERT_TRUE(digest.has_value());
    EXPECT_EQ(*digest, QtSha1(content));
    std::filesystem::remove(path);
    // Once the file is gone, Sha1FileHex yields no value rather than a digest of nothing.
    EXPECT_FALSE(Sha1FileHex(path.string()).has_value());

    std::string upper = *digest;
    for (auto &ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Matching ignores hex case. An empty named digest never matches, even against an empty
    // digest, and a digest one character short or a different digest is refused.
    EXPECT_TRUE(DigestMatches(*digest, upper));
    EXPECT_FALSE(DigestMatches(*digest, ""));
    EXPECT_FALSE(DigestMatches("", ""));
    EXPECT_FALSE(DigestMatches(*digest, digest->substr(1)));
    EXPECT_FALSE(DigestMatches(*digest, QtSha1("other")));
}
