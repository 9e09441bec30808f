/*
 * Tests RestJson, HttpRequests and DownloadToFile against LocalHttpServer instances whose handlers
 * record requests, send chosen statuses and bodies, compress with gzip, drip bytes slowly or
 * stall. RestJson cases check the request it sends, how the reply is parsed, what happens when the
 * server is unreachable, and how many requests run at once. HttpRequests cases check the
 * whole-request limit, Abort and the speed floor for downloads. DownloadToFile cases check
 * truncation, decoding, failures and the size cap. Timing bounds are wide so a slow machine does
 * not fail them.
 */
#include "shell/net/Utils.h"
#include "LocalHttpServer.h"
#include "tests/platform/TempConfigHome.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>

using namespace pivrel;
using namespace pivrel::test;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {
// Compresses in one step: adding 16 to the window bits makes zlib write a gzip wrapper, and an
// output buffer of deflateBound bytes lets a single Z_FINISH call finish the stream.
std::string Gzip(const std::string &text)
{
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, text.size()), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The source document that RestJson posts; the first test expects it to go out byte for byte in
// compact form, keys in this order.
const Json kSource = Json::parse(R"({"lang":"","fl":"linux","uuid":"{0A}","version":"1.5.1","ts":1,"hash":"ab"})");
} // namespace

TEST(RestJson, PostsCompactJsonAndParsesTheReply)
{
    TestRequest seen;
    LocalHttpServer server([&](const TestRequest &request) {
        seen = request;
        // The reply holds a UTF-8 é written as two raw bytes, to check that non-ASCII text
        // survives parsing.
        return TestResponse{200, R"({"url":"https://example.invalid/s","update":2,"detail":"Caf)"
                                 "\xC3\xA9"
                                 R"("})"};
    });
    Json reply;
    EXPECT_EQ(RestJson(server.Url("/stat/update/"), kSource, reply), 200);
    EXPECT_EQ(reply["update"], 2);
    EXPECT_EQ(reply["detail"], "Caf\xC3\xA9");
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.target, "/stat/update/");
    EXPECT_EQ(seen.headers["content-type"], "application/json;charset=UTF-8");
    EXPECT_EQ(seen.headers["user-agent"], "Pivrel/1.5.1");
    // No Expect header must appear, so the request is not sent with a 100-continue step.
    EXPECT_EQ(seen.headers.count("expect"), 0u);
    EXPECT_EQ(seen.body, R"({"lang":"","fl":"linux","uuid":"{0A}","version":"1.5.1","ts":1,"hash":"ab"})");
}

TEST(RestJson, CompressedReplyIsDecoded)
{
    std::string acceptEncoding;
    LocalHttpServer server([&](const TestRequest &request) {
        acceptEncoding = request.headers.at("accept-encoding");
        // 5000 repeated characters compress far below their size, so a reply that was not decoded
        // could not give the expected 5000-character value.
        return TestResponse{200,
                            Gzip(R"({"version":"1.6.0","detail":")" + std::string(5000, 'x') + "\"}"),
                            {{"Content-Encoding", "gzip"}}};
    });
    Json reply;
    EXPECT_EQ(RestJson(server.Url("/"), kSource, reply), 200);
    EXPECT_NE(acceptEncoding.find("gzip"), std::string::npos);
    EXPECT_EQ(reply["version"], "1.6.0");
    EXPECT_EQ(reply["detail"].get<std::string>().size(), 5000u);
}

namespace {
struct ReplyCase {
    const char *name;
    int status;
    std::string body;
    int result;
    const char *kept; // the reply document afterwards, compact
};
std::ostream &operator<<(std::ostream &out, const ReplyCase &c) { return out << c.name; }
} // namespace

class RestJsonReplyTest : public testing::TestWithParam<ReplyCase> {};

TEST_P(RestJsonReplyTest, StatusAndDocumentFollowTheReply)
{
    const ReplyCase &c = GetParam();
    LocalHttpServer server([&](const TestRequest &) { return TestResponse{c.status, c.body}; });
    Json reply;
    EXPECT_EQ(RestJson(server.Url("/"), kSource, reply), c.result);
    // dump() of the reply document after the call is compared with the kept text, which is "null"
    // when RestJson left it untouched.
    EXPECT_EQ(reply.dump(), c.kept);
}

INSTANTIATE_TEST_SUITE_P(Replies, RestJsonReplyTest,
                         testing::Values(ReplyCase{"json", 200, R"({"a":1})", 200, R"({"a":1})"},
                                         ReplyCase{"html_page", 200, "<html>busy</html>", 0, "null"},
                                         ReplyCase{"empty_body", 200, "", 0, "null"},
                                         ReplyCase{"broken_part_way", 200, R"({"version":"1.6.0","url":"https://exa)",
                                                   0, R"({"version":"1.6.0"})"},
                                         ReplyCase{"not_found", 404, R"({"error":"no"})", 404, "null"},
                                         ReplyCase{"server_error", 500, "oops", 500, "null"}),
                         [](const testing::TestParamInfo<ReplyCase> &testInfo) {
                             return std::string(testInfo.param.name);
                         });

TEST(RestJson, NoServerGivesZeroAndLeavesTheDocumentEmpty)
{
    Json reply;
    const std::string url = "http://127.0.0.1:" + std::to_string(LocalHttpServer::ClosedPort()) + "/stat/start/";
    EXPECT_EQ(RestJson(url, kSource, reply), 0);
    EXPECT_TRUE(reply.is_null());
    // A non-web scheme must also give 0 and leave the document null.
    EXPECT_EQ(RestJson("file:///etc/passwd", kSource, reply), 0); // web schemes only
    EXPECT_TRUE(reply.is_null());
}

TEST(RestJson, SixCallersAtOnceNeverHaveMoreThanFourRequestsOnTheWire)
{
    std::mutex mutex;
    std::condition_variable changed;
    int inFlight = 0, peak = 0;
    bool fourSeen = false;
    LocalHttpServer server([&](const TestRequest &) {
        std::unique_lock lock(mutex);
        peak = std::max(peak, ++inFlight);
        changed.notify_all();
        // Hold the first replies until four requests are in; then give a fifth time to show up.
        if (!fourSeen && changed.wait_for(lock, 10s, [&] { return inFlight >= 4; })) {
            changed.wait_for(lock, 300ms, [&] { return inFlight > 4; });
            fourSeen = true;
        }
        --inFlight;
        return TestResponse{200, "{}"};
    });
    std::vector<std::future<int>> callers;
    for (int i = 0; i < 6; ++i)
        callers.push_back(std::async(std::launch::async, [&] {
            Json reply;
            return RestJson(server.Url("/"), kSource, reply);
        }));
    for (auto &caller : callers)
        EXPECT_EQ(caller.get(), 200);
    EXPECT_EQ(peak, 4);
    // All six callers are served, so the last two were queued rather than dropped.
    EXPECT_EQ(server.RequestCount(), 6);
}

namespace {
// Accepts the request and answers only when the test ends.
struct StalledServer {
    std::mutex mutex;
    std::condition_variable release;
    bool ending = false;
    LocalHttpServer server{[this](const TestRequest &) {
        std::unique_lock lock(mutex);
        release.wait_for(lock, 30s, [this] { return ending; });
        return TestResponse{200, "{}"};
    }};
    ~StalledServer()
    {
        {
            std::lock_guard lock(mutex);
            ending = true;
        }
        release.notify_all();
    }
};
} // namespace

TEST(HttpRequests, ReplyThatNeverComesEndsAtTheLimit)
{
    StalledServer stalled;
    HttpRequests requests(4, 1s);
    const auto started = std::chrono::steady_clock::now();
    const HttpReply reply =
        requests.Perform({"GET", stalled.server.Url("/"), {}, {}}, [](std::string_view) { return true; });
    EXPECT_FALSE(reply.Completed);
    EXPECT_EQ(reply.Status, 0);
    EXPECT_FALSE(reply.Error.empty());
    // With a 1 s limit, the 10 s bound leaves room for a slow machine while still catching a
    // request that hangs.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST(HttpRequests, AbortEndsRunningRequestsAndRefusesNewOnes)
{
    StalledServer stalled;
    // The server must see only one request: the second Perform has to end without ever sending,
    // because the first is still stalled when Abort runs.
    HttpRequests requests(1, 60s);
    auto running = std::async(std::launch::async, [&] {
        return requests.Perform({"GET", stalled.server.Url("/"), {}, {}}, [](std::string_view) { return true; });
    });
    auto waiting = std::async(std::launch::async, [&] {
        return requests.Perform({"GET", stalled.server.Url("/"), {}, {}}, [](std::string_view) { return true; });
    });
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // Abort is called only after the first request has reached the server, so it has a running
        // request to end.
        while (stalled.server.RequestCount() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }
    requests.Abort();
    ASSERT_EQ(running.wait_for(10s), std::future_status::ready);
    ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(running.get().Completed);
    EXPECT_FALSE(waiting.get().Completed);
    EXPECT_EQ(stalled.server.RequestCount(), 1);
}

TEST(HttpRequests, AReplyDrippingSlowerThanTheLimitEndsAtTheLimit)
{
    // Two bytes a second never stall the transfer, yet the whole reply would take 50 s.
    LocalHttpServer server([](const TestRequest &) {
        TestResponse response{200, std::string(100, 'x')};
        response.drip = 500ms;
        return response;
    });
    HttpRequests requests(4, 2s);
    const auto started = std::chrono::steady_clock::now();
    const HttpReply reply = requests.Perform({"GET", server.Url("/"), {}, {}}, [](std::string_view) { return true; });
    EXPECT_FALSE(reply.Completed);
    EXPECT_FALSE(reply.Error.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
}

struct FloorCase {
    const char *what;
    std::size_t bytes;
    std::chrono::milliseconds drip;
    bool completes;
};

// A download has a speed floor in place of the pool's whole-request limit:
// a slow link that keeps going gets the whole file, one that all but stops ends.
TEST(HttpRequests, ADownloadWithASpeedFloorRunsPastTheWholeLimitWhileItKeepsGoing)
{
    const FloorCase cases[] = {
        {"about 30 bytes a second for 3 s", 100, 30ms, true},
        {"a byte a second", 20, 1000ms, false},
    };
    for (const FloorCase &c : cases) {
        SCOPED_TRACE(c.what);
        LocalHttpServer server([&c](const TestRequest &) {
            TestResponse response{200, std::string(c.bytes, 'x')};
            response.drip = c.drip;
            return response;
        });
        HttpRequests requests(4, 1s);
        // The speed floor given here is {2, 3s}, and it applies only to this request, not to the
        // whole pool.
        HttpRequest download{"GET", server.Url("/NewSetup"), {}, {}, SpeedFloor{2, 3s}};
        std::size_t received = 0;
        const auto started = std::chrono::steady_clock::now();
        const HttpReply reply = requests.Perform(download, [&received](std::string_view piece) {
            received += piece.size();
            return true;
        });
        EXPECT_EQ(reply.Completed, c.completes) << reply.Error;
        if (c.completes) {
            EXPECT_EQ(reply.Status, 200);
            EXPECT_EQ(received, c.bytes);
            EXPECT_GT(std::chrono::steady_clock::now() - started, 1s);
        } else {
            EXPECT_LT(received, c.bytes);
            EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
        }
    }
}

class DownloadToFileTest : public testing::Test {
protected:
    // 1 GiB, large enough that the cap never cuts off the small bodies used here.
    static constexpr std::uint64_t kAnySize = std::uint64_t{1} << 30;
    TempConfigHome home;
    std::string target = home.Root() + "/NewSetup.tmp";
};

TEST_F(DownloadToFileTest, BodyIsWrittenWhateverTheStatus)
{
    // The explicit length keeps the embedded zero bytes, which a constructor reading a C string
    // would stop at.
    const std::string installer("\x7F"
                                "ELF\0\0\x01\x02 binary",
                                16);
    for (const int status : {200, 404}) {
        LocalHttpServer server([&](const TestRequest &request) {
            EXPECT_EQ(request.method, "GET");
            return TestResponse{status, installer};
        });
        // A longer older file is written first, so the exact comparison shows the file was
        // truncated and not just overwritten at its start.
        TempConfigHome::Write(target, std::string(100000, 'o')); // an older, longer file
        const DownloadResult result = DownloadToFile(server.Url("/NewSetup"), target, kAnySize);
        EXPECT_TRUE(result.FileCreated);
        EXPECT_EQ(result.Status, status);
        EXPECT_EQ(TempConfigHome::Read(target), installer);
    }
}

TEST_F(DownloadToFileTest, CompressedBodyIsStoredDecoded)
{
    const std::string content(20000, 'z');
    LocalHttpServer server([&](const TestRequest &) {
        return TestResponse{200, Gzip(content), {{"Content-Encoding", "gzip"}}};
    });
    EXPECT_EQ(DownloadToFile(server.Url("/"), target, kAnySize).Status, 200);
    EXPECT_EQ(TempConfigHome::Read(target), content);
}

TEST_F(DownloadToFileTest, FailedRequestLeavesAnEmptyFileAndGivesZero)
{
    TempConfigHome::Write(target, "previous download");
    const DownloadResult result =
        DownloadToFile("http://127.0.0.1:" + std::to_string(LocalHttpServer::ClosedPort()) + "/", target, kAnySize);
    EXPECT_TRUE(result.FileCreated);
    EXPECT_EQ(result.Status, 0);
    // The earlier contents are gone: the file is emptied even though no connection was made.
    EXPECT_EQ(TempConfigHome::Read(target), "");
}

TEST_F(DownloadToFileTest, MissingFolderIsReportedBeforeAnyRequest)
{
    LocalHttpServer server([](const TestRequest &) { return TestResponse{200, "data"}; });
    const DownloadResult result =
        DownloadToFile(server.Url("/"), home.Root() + "/no/such/folder/NewSetup.tmp", kAnySize);
    EXPECT_FALSE(result.FileCreated);
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(server.RequestCount(), 0);
    // DownloadToFile must not create missing folders, and it must not send a request when the
    // target cannot be opened.
    EXPECT_FALSE(std::filesystem::exists(home.Root() + "/no"));
}

TEST_F(DownloadToFileTest, ABodyLargerThanTheCapIsCutOffThere)
{
    // 8 MiB. The caps tried are 64 KiB and one byte short of the body; both must give status 0 and
    // a file no larger than the cap.
    const std::string big(8 << 20, 'b');
    LocalHttpServer server([&](const TestRequest &) { return TestResponse{200, big}; });
    for (const std::uint64_t cap : {std::uint64_t{64} << 10, big.size() - 1}) {
        const DownloadResult result = DownloadToFile(server.Url("/NewSetup"), target, cap);
        EXPECT_TRUE(result.FileCreated);
        EXPECT_EQ(result.Status, 0) << cap;
        EXPECT_LE(std::filesystem::file_size(target), cap);
    }
    // A cap equal to the body size is enough for the download to complete with status 200 and the
    // full file.
    EXPECT_EQ(DownloadToFile(server.Url("/NewSetup"), target, big.size()).Status, 200);
    EXPECT_EQ(std::filesystem::file_size(target), big.size());
}
