/*
 * Drives UpdateCheck end to end against a LocalHttpServer whose handler plays the web service. The
 * fixture points the global WebService settings at the server and builds a main form and a
 * four-thread WorkerPool. It records opened URLs and counts the settings-closed and save callbacks
 * instead of acting on them. Each check is started with CheckUpdate and awaited by watching the
 * check button enable again. The tests cover the statistics POST, the digest gate on a downloaded
 * installer, reuse of a matching installer already on disk, skipped and mandatory versions,
 * packaged clients, activity pings and the web-page buttons.
 */
#include "shell/main/UpdateCheck.h"
#include "platform/threading/WorkerPool.h"
#include "shell/config/ClientConfig.h"
#include "shell/main/WebPageButtons.h"
#include "shell/ui/MainForm.h"
#include "shell/web/WebService.h"
#include "tests/shell/net/LocalHttpServer.h"
#include "tests/shell/ui/RecordingZOrder.h"

#include <QCryptographicHash>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace pivrel;
using namespace pivrel::test;
using Json = nlohmann::ordered_json;

namespace {

// Upper bound, in milliseconds, for every wait on the event loop or the local server.
constexpr int kWaitMs = 20000;
// A program that leaves a mark beside itself when started; the bytes after
// its exit keep the download binary.
const std::string kInstaller = std::string("#!/bin/sh\n: > \"$0.started\"\nexit 0\n\0\x01\xff", 37);

// Reference digest from Qt as lowercase hex.
std::string QtSha1(const std::string &bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha1).toHex().toStdString();
}

// Reads the whole file as raw bytes, so the installer's tail after its NUL compares exactly; a
// missing file reads as empty.
std::string ReadFile(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A main form, a network pool and a settings folder; the service's replies
// come from the test's handler.
class UpdateCheckTest : public testing::Test {
protected:
    UpdateCheckTest()
    {
        // mkdtemp rewrites the X's in this local array and returns it; the result is copied into
        // folder_ before the array goes out of scope.
        char pattern[] = "/tmp/pivrel-web-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        // Copy of the global settings, put back in the destructor because tests overwrite
        // ServiceUrl and SiteUrl.
        saved_ = WebService();
        config_.InstallUuid = "{0A1B2C3D-0000-1111-2222-333344445555}";
        config_.ChannelTag = "linux";
        // The installer path sits inside the per-test folder, so downloads and .started marks are
        // removed with the folder.
        config_.NewSetupPath = folder_ + "/NewSetup";
        UpdateCheckControls controls = UpdateCheckControlsOf(form_.Controls());
        // Dialog show and hide are routed to the form.
        controls.ShowDialog = [this] { form_.ShowDialog(); };
        controls.HideDialog = [this] { form_.HideDialog(); };
        // The two callbacks only count calls: the first increments settingsClosed_, the second
        // saves_, and the tests assert on both.
        check_ = new UpdateCheck(
            controls, config_, *pool_, [this] { ++settingsClosed_; }, [this] { ++saves_; }, &form_);
        // URLs are recorded rather than opened, so a test can show that the installer was never
        // handed to a URL opener.
        check_->OpenUrl = [this](const QUrl &url) { opened_.push_back(url); };
    }
    ~UpdateCheckTest() override
    {
        // A job may still wait for this thread in a synchronize: serve it while the pool winds down.
        std::atomic<bool> stopped{false};
        // Resetting the pool joins its workers. Doing that on this thread would block the event
        // loop those workers may wait on, so it runs on a second thread while qWaitFor keeps
        // dispatching events here.
        std::thread stopper([&] {
            pool_.reset();
            stopped = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return stopped.load(); }, kWaitMs));
        stopper.join();
        // Restores the global settings saved in the constructor.
        WebService() = saved_;
        std::error_code ignored;
        // The error_code overload keeps a failed cleanup from throwing out of a destructor.
        std::filesystem::remove_all(folder_, ignored);
    }

    // Every request, whatever its path, reaches this server's handler.
    void Serve(LocalHttpServer &server) { WebService().ServiceUrl = server.Url(""); }

    // Starts a check and waits until its button is enabled again.
    void RunCheck(bool isStart)
    {
        check_->CheckUpdate(isStart);
        // CheckUpdate disables the button before returning, so the button enabling again marks the
        // end of the asynchronous check.
        EXPECT_FALSE(form_.Controls().CheckUpdateBtn->isEnabled());
        ASSERT_TRUE(QTest::qWaitFor([this] { return form_.Controls().CheckUpdateBtn->isEnabled(); }, kWaitMs));
    }

    // isHidden reads only the panel's own hidden flag, so the answer does not depend on whether
    // the form window is visible.
    bool PanelShown() const { return !form_.Controls().UpdatePanel->isHidden(); }

    std::string folder_;
    WebServiceSettings saved_;
    ClientConfig config_;
    RecordingZOrder zorder_;
    // Declared after zorder_, which it is built from; members are initialised in declaration
    // order.
    TMainForm form_{zorder_};
    // Held by pointer so the destructor can destroy it on another thread.
    std::unique_ptr<WorkerPool> pool_ = std::make_unique<WorkerPool>(4);
    UpdateCheck *check_ = nullptr;
    std::vector<QUrl> opened_;
    int settingsClosed_ = 0;
    int saves_ = 0;
};

// A 200 reply with a JSON content type and the given body.
TestResponse JsonReply(const Json &reply) { return {200, reply.dump(), {{"Content-Type", "application/json"}}}; }

} // namespace

TEST_F(UpdateCheckTest, StartCheckPostsTheStatisticsRequest)
{
    // The handler runs on the server's thread, so seen is shared under this mutex.
    std::mutex lock;
    std::vector<TestRequest> seen;
    LocalHttpServer server([&](const TestRequest &request) {
        std::lock_guard guard(lock);
        seen.push_back(request);
        return JsonReply(Json::object());
    });
    Serve(server);
    RunCheck(true);

    std::lock_guard guard(lock);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].target, "/stat/start/");
    EXPECT_EQ(seen[0].headers["content-type"], "application/json;charset=UTF-8");
    const Json body = Json::parse(seen[0].body);
    std::vector<std::string> keys;
    for (const auto &item : body.items())
        keys.push_back(item.key());
    // Member order is checked as well as the names; the start request carries no t.
    EXPECT_EQ(keys, (std::vector<std::string>{"lang", "fl", "uuid", "version", "ts", "hash"}));
    EXPECT_EQ(body["uuid"], config_.InstallUuid);
    EXPECT_EQ(body["version"], "1.5.1");
    // The start digest covers fl, uuid and version, then ts in decimal, then the salt, with no t
    // in between.
    const std::string hashed = std::string("linux") + config_.InstallUuid + "1.5.1" +
                               std::to_string(body["ts"].get<std::int64_t>()) + WebService().Salt;
    EXPECT_EQ(body["hash"], QtSha1(hashed));
    // Dumping the parsed body again reproduces it byte for byte only if the client sent compact
    // JSON.
    EXPECT_EQ(seen[0].body, body.dump()); // compact
    // An empty reply offers nothing, so the panel stays hidden.
    EXPECT_FALSE(PanelShown());
}

TEST_F(UpdateCheckTest, DownloadIsOfferedOnlyWhenItsDigestMatchesANamedDigest)
{
    // The same digest in upper case, to show that the named digest is compared without regard to
    // case.
    std::string upper = QtSha1(kInstaller);
    for (auto &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const struct {
        const char *name;
        std::string hash;
        int installerStatus;
        bool offered;
    } cases[] = {
        {"matching digest", QtSha1(kInstaller), 200, true},
        {"digest in upper case", upper, 200, true},
        {"other digest", QtSha1("something else"), 200, false},
        {"no digest named", "", 200, false},
        {"error page in place of the installer", QtSha1(kInstaller), 404, false},
    };
    // Each case starts with no installer on disk, the panel hidden and no recorded URLs. Each gets
    // its own server, whose /setup path serves either the installer or an error page.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(config_.NewSetupPath);
        form_.Controls().UpdatePanel->hide();
        opened_.clear();
        LocalHttpServer server([&](const TestRequest &request) -> TestResponse {
            if (request.target == "/setup")
                return {c.installerStatus, c.installerStatus == 200 ? kInstaller : "not found", {}};
            // The offer's url points back at the same server, so this handler also serves the
            // download.
            return JsonReply({{"url", WebService().ServiceUrl + "/setup"},
                              {"hash", c.hash},
                              {"update", 1},
                              {"version", "1.6.0"},
                              {"detail", "Faster."}});
        });
        Serve(server);
        RunCheck(false);

        // The offer is shown, and the installer kept on disk, only for matching downloads; the
        // .tmp name is gone in every case.
        EXPECT_EQ(PanelShown(), c.offered);
        EXPECT_EQ(std::filesystem::exists(config_.NewSetupPath), c.offered);
        EXPECT_FALSE(std::filesystem::exists(folder_ + "/NewSetup.tmp"));
        // Clears any old mark so only this click can create one. The click is made even when
        // nothing was offered, and must then start nothing.
        std::filesystem::remove(config_.NewSetupPath + ".started");
        form_.Controls().UpdateBtn->click();
        if (c.offered) {
            // Started as a program, never handed to the desktop's file opener.
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return std::filesystem::exists(config_.NewSetupPath + ".started"); }, kWaitMs));
            EXPECT_TRUE(opened_.empty());
            // The installer on disk equals the served bytes, including the bytes after exit.
            EXPECT_EQ(ReadFile(config_.NewSetupPath), kInstaller);
            // The memo shows "Version: ", the version, a blank line, then the detail.
            EXPECT_EQ(form_.Controls().UpdateMemo->toPlainText(), QStringLiteral("Version: 1.6.0\n\nFaster."));
        } else {
            EXPECT_FALSE(std::filesystem::exists(config_.NewSetupPath + ".started"));
        }
    }
}

TEST_F(UpdateCheckTest, MatchingInstallerInPlaceIsOfferedWithoutADownload)
{
    // A matching installer is already at NewSetupPath; the handler counts any download attempt.
    std::ofstream(config_.NewSetupPath, std::ios::binary) << kInstaller;
    std::atomic<int> downloads{0};
    LocalHttpServer server([&](const TestRequest &request) -> TestResponse {
        if (request.target == "/setup") {
            ++downloads;
            return {200, kInstaller, {}};
        }
        // update 2 with no version or detail members.
        return JsonReply({{"url", WebService().ServiceUrl + "/setup"}, {"hash", QtSha1(kInstaller)}, {"update", 2}});
    });
    Serve(server);
    RunCheck(false);
    // The file on disk already matches the named digest, so /setup is never requested.
    EXPECT_EQ(downloads.load(), 0);
    EXPECT_TRUE(PanelShown());
    // Showing the offer calls the settings-closed callback exactly once.
    EXPECT_EQ(settingsClosed_, 1);
    // A mandatory update leaves only the update button.
    EXPECT_TRUE(form_.Controls().NotNowBtn->isHidden());
    EXPECT_TRUE(form_.Controls().SkipThisBtn->isHidden());

    // The file changed after the offer: it is not started.
    std::ofstream(config_.NewSetupPath, std::ios::binary | std::ios::trunc) << "#!/bin/sh\n: > \"$0.started\"\n";
    form_.Controls().UpdateBtn->click();
    EXPECT_FALSE(std::filesystem::exists(config_.NewSetupPath + ".started"));
}

TEST_F(UpdateCheckTest, SkippedVersionIsDeclinedOnStartOnly)
{
    std::ofstream(config_.NewSetupPath, std::ios::binary) << kInstaller;
    LocalHttpServer server([&](const TestRequest &) {
        return JsonReply({{"url", WebService().ServiceUrl + "/setup"},
                          {"hash", QtSha1(kInstaller)},
                          {"update", 1},
                          {"version", "1.6.0"}});
    });
    Serve(server);
    RunCheck(false);
    ASSERT_TRUE(PanelShown());
    EXPECT_FALSE(form_.Controls().SkipThisBtn->isHidden());
    // Skipping hides the panel and stores the offered version in the config.
    form_.Controls().SkipThisBtn->click();
    EXPECT_TRUE(form_.Controls().UpdatePanel->isHidden());
    EXPECT_EQ(config_.SkipVersion, "1.6.0");

    // On start the skipped version is not shown, yet LatestVersion still records it.
    RunCheck(true);
    EXPECT_FALSE(PanelShown());
    EXPECT_EQ(check_->LatestVersion(), "1.6.0");
    // A manual check shows the skipped version again and leaves SkipVersion unchanged.
    RunCheck(false);
    EXPECT_TRUE(PanelShown());
    EXPECT_EQ(config_.SkipVersion, "1.6.0");
}

TEST_F(UpdateCheckTest, PackagedClientOnlyReports)
{
    // A packaged install only reports: its one start request is sent, but an offer with update 1
    // shows no panel and downloads nothing.
    config_.IsPackaged = true;
    std::atomic<int> requests{0};
    LocalHttpServer server([&](const TestRequest &) {
        ++requests;
        return JsonReply({{"url", WebService().ServiceUrl + "/setup"}, {"hash", ""}, {"update", 1}});
    });
    Serve(server);
    RunCheck(true);
    EXPECT_EQ(requests.load(), 1);
    EXPECT_FALSE(PanelShown());
    EXPECT_FALSE(std::filesystem::exists(config_.NewSetupPath));
}

TEST_F(UpdateCheckTest, PingsCountUpAndSaveTheSettingsEvenWhenTheyFail)
{
    std::mutex lock;
    std::vector<Json> pings;
    // Every request gets a 500; the saves counted below must happen anyway.
    LocalHttpServer server([&](const TestRequest &request) {
        std::lock_guard guard(lock);
        if (request.target == "/stat/active/")
            pings.push_back(Json::parse(request.body));
        return TestResponse{500, "", {}};
    });
    Serve(server);
    // A 20 ms interval, so several pings fit well inside kWaitMs.
    check_->StartActivityPings(std::chrono::milliseconds(20));
    // Two saves are enough to show that settings are saved even though each ping failed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return saves_ >= 2; }, kWaitMs));
    delete check_; // stops the pings
    // Taken after the delete, so pings is read under the same mutex the handler writes with.
    std::lock_guard guard(lock);
    ASSERT_GE(pings.size(), 2u);
    for (std::size_t i = 0; i < pings.size(); ++i) {
        // t counts from 0 and rises by one with each ping.
        EXPECT_EQ(pings[i]["t"], i);
        // The ping digest puts t between version and ts: ping 1 hashes linux, the uuid, 1.5.1, 1,
        // its ts, then the salt.
        const std::string hashed = std::string("linux") + config_.InstallUuid + "1.5.1" + std::to_string(i) +
                                   std::to_string(pings[i]["ts"].get<std::int64_t>()) + WebService().Salt;
        EXPECT_EQ(pings[i]["hash"], QtSha1(hashed));
    }
}

TEST_F(UpdateCheckTest, WebPagesOpenTheSiteWithTheInstallation)
{
    WebService().SiteUrl = "https://pivrel.example";
    std::vector<QUrl> pages;
    BindWebPageButtons(WebPageControlsOf(form_.Controls()), config_, form_,
                       [&](const QUrl &url) { pages.push_back(url); });
    EXPECT_EQ(form_.Controls().AboutWebsiteLabel->text(), QStringLiteral("https://pivrel.example"));
    // The two feedback controls and the site link each report one URL, in click order.
    form_.Controls().FeedbackBtn->click();
    form_.Controls().FeedbackMenuBtn->click();
    form_.Controls().AboutWebsiteLabel->OnClick();
    // lang is empty, and the uuid's braces are percent-encoded as %7B and %7D.
    const QString feedback =
        QStringLiteral("https://pivrel.example/feedback/?lang=&uuid=%7B0A1B2C3D-0000-1111-2222-333344445555%7D");
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].toString(QUrl::FullyEncoded), feedback);
    EXPECT_EQ(pages[1].toString(QUrl::FullyEncoded), feedback);
    // The site page adds the query straight after the root, with no slash before '?'.
    EXPECT_EQ(pages[2].toString(QUrl::FullyEncoded),
              QStringLiteral("https://pivrel.example?lang=&uuid=%7B0A1B2C3D-0000-1111-2222-333344445555%7D"));
}
