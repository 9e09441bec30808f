// Test commands reach the simulated phone line by line; lines that are not JSON objects are
// reported, never dropped silently or fatal.

#include "tools/simphone/CommandReader.h"
#include "tests/tools/support/TempDir.h"

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

using namespace pivrel::simphone;
using namespace std::chrono_literals;

TEST(CommandReader, HandsOverObjectsAndReportsEverythingElse)
{
    pivrel::testing::TempDir dir;
    const std::string path = dir.File("commands");
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<nlohmann::json> got; // guarded by mutex
    CommandReader reader;
    std::string error;
    ASSERT_TRUE(reader.Start(
        path,
        [&](const nlohmann::json &cmd) {
            std::lock_guard lock(mutex);
            got.push_back(cmd);
            changed.notify_all();
        },
        error))
        << error;

    // Two writers, one line split across writes, a blank line, and lines that are not objects.
    for (const std::string &text : {std::string("{\"rotate\":1}\n{\"clip"), std::string("board\":\"x\"}\n\n"),
                                    std::string("not json\n[1,2]\n")}) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fd);
    }
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 5s, [&] { return got.size() == 4; }));
    EXPECT_EQ(got[0], nlohmann::json({{"rotate", 1}}));
    EXPECT_EQ(got[1], nlohmann::json({{"clipboard", "x"}}));
    EXPECT_EQ(got[2], nlohmann::json({{"bad_command", "not json"}}));
    EXPECT_EQ(got[3], nlohmann::json({{"bad_command", "[1,2]"}}));
    lock.unlock();
    reader.Stop();
}
