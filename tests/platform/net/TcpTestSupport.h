/*
 * Opens a listener on a loopback port the system picks, connects a fresh client to it and accepts
 * the server side; `ASSERT_TRUE` leaves `Open` at the first step that fails, so later members may
 * stay null.
 */
#pragma once

#include "platform/net/TcpListener.h"

#include <gtest/gtest.h>

#include <memory>

namespace pivrel::test {

// A connected pair over loopback: `client` connected, `server` accepted.
struct TcpPair {
    TcpListener listener;
    std::shared_ptr<TcpConnection> client;
    std::shared_ptr<TcpConnection> server;

    void Open()
    {
        // Port 0 lets the system choose a free port, which `LocalPort` then reports for the
        // client.
        ASSERT_TRUE(listener.Listen(0));
        client = TcpConnection::Create();
        ASSERT_TRUE(client);
        ASSERT_TRUE(client->Connect(listener.LocalPort()));
        server = listener.Accept(5000);
        ASSERT_TRUE(server);
    }
};

} // namespace pivrel::test
