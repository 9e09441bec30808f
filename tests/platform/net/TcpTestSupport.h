#pragma once

#include "platform/net/TcpListener.h"

#include <gtest/gtest.h>

#include <memory>

namespace pivrel::test {

// A connected pair over loopback: `client` connected, `server` accepted.
struct TcpPair {
    TTcpListener listener;
    std::shared_ptr<TTcpConnection> client;
    std::shared_ptr<TTcpConnection> server;

    void Open()
    {
        ASSERT_TRUE(listener.Listen(0));
        client = TTcpConnection::Create();
        ASSERT_TRUE(client);
        ASSERT_TRUE(client->Connect(listener.LocalPort()));
        server = listener.Accept(5000);
        ASSERT_TRUE(server);
    }
};

} // namespace pivrel::test
