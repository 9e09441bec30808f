#include "platform/net/TcpListener.h"
#include "TcpTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace pivrel;
using namespace std::chrono_literals;

namespace {

TEST(TcpListener, AcceptWaitsAtMostItsTimeOut)
{
    TTcpListener listener;
    ASSERT_TRUE(listener.Listen(0));
    for (int timeoutMs : {0, 100}) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(listener.Accept(timeoutMs), nullptr);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, std::chrono::milliseconds(timeoutMs));
        EXPECT_LT(took, std::chrono::milliseconds(timeoutMs) + 1s);
    }
}

TEST(TcpListener, AcceptReturnsAWaitingConnection)
{
    test::TcpPair pair;
    pair.Open();
    const std::uint8_t hello[] = {1, 2, 3};
    ASSERT_TRUE(pair.client->WriteAll(hello));
    std::uint8_t got[3] = {};
    EXPECT_EQ(pair.server->ReadExact(got), TReadStatus::Ok);
    EXPECT_EQ(got[2], 3);
}

TEST(TcpListener, NotListeningMeansNoAcceptAndNoPort)
{
    TTcpListener listener;
    EXPECT_FALSE(listener.IsListening());
    EXPECT_EQ(listener.Accept(10), nullptr);
    EXPECT_EQ(listener.LocalPort(), 0);
}

TEST(TcpListener, APortInUseIsRefusedAndFreedByClose)
{
    TTcpListener first;
    ASSERT_TRUE(first.Listen(0));
    const std::uint16_t port = first.LocalPort();
    TTcpListener second;
    EXPECT_FALSE(second.Listen(port));
    EXPECT_FALSE(second.IsListening());
    first.Close();
    EXPECT_TRUE(second.Listen(port));
}

TEST(TcpListener, PortCanBeListenedOnAgainRightAfterASessionOnIt)
{
    TTcpListener listener;
    ASSERT_TRUE(listener.Listen(0));
    const std::uint16_t port = listener.LocalPort();
    auto client = TTcpConnection::Create();
    ASSERT_TRUE(client->Connect(port));
    auto server = listener.Accept(5000);
    ASSERT_TRUE(server);
    // Our side closes first, so its end of the connection lingers in TIME_WAIT on the port.
    server->Close();
    std::uint8_t byte;
    EXPECT_EQ(client->ReadSome(std::span<std::uint8_t>(&byte, 1)), 0);
    client->Close();
    server.reset();
    client.reset();
    listener.Close();
    EXPECT_TRUE(listener.Listen(port));
}

TEST(TcpListener, ConnectToAPortNobodyListensOnFails)
{
    TTcpListener listener;
    ASSERT_TRUE(listener.Listen(0));
    const std::uint16_t port = listener.LocalPort();
    listener.Close();
    auto client = TTcpConnection::Create();
    EXPECT_FALSE(client->Connect(port));
}

} // namespace
