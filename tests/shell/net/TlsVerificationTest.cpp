/*
 * Checks that an HTTPS request to a server with a self-signed certificate is refused. The openssl
 * program first makes a key and a certificate in a temporary folder, then serves them with
 * s_server on a free loopback port. The test waits until that port accepts connections, sends one
 * request, and expects it to fail with an error that mentions the certificate.
 */
#include "LocalHttpServer.h"
#include "shell/net/HttpRequests.h"
#include "tests/platform/TempConfigHome.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace pivrel;
using namespace pivrel::test;
using namespace std::chrono_literals;

extern char **environ;

namespace {
// The vector is taken by value, so the char pointers into it stay valid until posix_spawn returns.
// argv[0] must be a full path, because posix_spawn does not search PATH.
pid_t Spawn(std::vector<std::string> args)
{
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends the child's output and diagnostics to /dev/null so they do not mix into the test log.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// True once a TCP connect to the loopback port succeeds, which means something is accepting there.
bool Listening(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}
} // namespace

// A TLS server whose certificate nobody vouches for must not be talked to.
TEST(HttpRequests, SelfSignedServerIsRefused)
{
    const std::string openssl = "/usr/bin/openssl";
    if (::access(openssl.c_str(), X_OK) != 0)
        GTEST_SKIP() << "no openssl program";
    TempConfigHome home;
    const std::string key = home.Root() + "/key.pem", cert = home.Root() + "/cert.pem";
    const pid_t maker =
        Spawn({openssl, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
               "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
    ASSERT_GT(maker, 0);
    int status = 0;
    ::waitpid(maker, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Borrows a port the kernel just gave out and released, so s_server can listen on a free one.
    const std::uint16_t port = LocalHttpServer::ClosedPort();
    const pid_t server = Spawn({openssl, "s_server", "-quiet", "-www", "-accept", "127.0.0.1:" + std::to_string(port),
                                "-cert", cert, "-key", key});
    ASSERT_GT(server, 0);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!Listening(port) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms); // polling for the server to come up, with a bound

    HttpRequests requests(1, 10s);
    const HttpReply reply = requests.Perform({"GET", "https://127.0.0.1:" + std::to_string(port) + "/", {}, {}},
                                             [](std::string_view) { return true; });
    ::kill(server, SIGTERM);
    ::waitpid(server, &status, 0);

    EXPECT_FALSE(reply.Completed);
    EXPECT_EQ(reply.Status, 0);
    // The word "certificate" in the error tells a refusal over trust apart from a connection that
    // never opened.
    EXPECT_NE(reply.Error.find("certificate"), std::string::npos) << reply.Error;
}
