#include "session/RemoteScreen.h"
#include "tests/session/support/RemoteTestAccess.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace pivrel;

namespace {

// Lets the user-interface thread take turns until the clipboard holds text, for at most 30 s.
template <typename Clipboard> void TurnUntilTheClipboardHolds(const Clipboard &clipboard, const std::string &text)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (clipboard.text != text && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
}

// Counts the clipboard round trips the session makes.
class CountingClipboard : public Clipboard {
public:
    std::optional<std::string> GetText() override
    {
        ++reads;
        return text;
    }
    void SetText(const std::string &value) override
    {
        ++writes;
        text = value;
    }
    void SetImage(const QImage &) override {}

    std::string text;
    int reads = 0;
    int writes = 0;
};

TEST(DeviceClipboard, AFloodOfPhoneClipboardsCostsOneClipboardRoundTripPerTurn)
{
    TRemote remote;
    auto owned = std::make_unique<CountingClipboard>();
    CountingClipboard &clipboard = *owned;
    RemoteTestAccess::SetClipboard(remote, std::move(owned));

    // The receive task runs on its own thread; the window takes no turn meanwhile.
    constexpr int kMessages = 100000;
    std::thread receiver([&remote] {
        for (int i = 0; i < kMessages; ++i)
            RemoteTestAccess::ReceiveDeviceMsg(remote,
                                               Tdevice_msg{DEVICE_MSG_TYPE_CLIPBOARD, "copy " + std::to_string(i)});
    });
    receiver.join();
    const std::string last = "copy " + std::to_string(kMessages - 1);
    TurnUntilTheClipboardHolds(clipboard, last);
    EXPECT_EQ(clipboard.text, last);
    EXPECT_EQ(clipboard.writes, 1);
    EXPECT_EQ(clipboard.reads, 1);

    // Later texts still arrive, and the same text is not written again.
    RemoteTestAccess::ReceiveDeviceMsg(remote, Tdevice_msg{DEVICE_MSG_TYPE_CLIPBOARD, last});
    RemoteTestAccess::ReceiveDeviceMsg(remote, Tdevice_msg{DEVICE_MSG_TYPE_CLIPBOARD, "later"});
    TurnUntilTheClipboardHolds(clipboard, "later");
    EXPECT_EQ(clipboard.text, "later");
    EXPECT_EQ(clipboard.writes, 2);
}

} // namespace
