// Many sessions in a row on one session object: nothing may pile up.
#include "session/ui/RemoteCanvasWidget.h"
#include "tests/session/SessionHarness.h"
#include "tests/session/SessionTestSupport.h"

#include <malloc.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace pivrel {
namespace {

std::size_t EntriesIn(const char *folder)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Sanitized builds run slower and check the memory themselves.
constexpr int kSessions = 100;
constexpr bool kCountHeap = false;
#else
constexpr int kSessions = 200;
constexpr bool kCountHeap = true;
#endif

TEST(RemoteSoak, MirrorStopAndReopenLeavesNoThreadDescriptorOrMemoryBehind)
{
    test::SessionHarness h;
    h.Script({});
    const auto session = [&h](std::size_t index) {
        h.Open();
        ASSERT_TRUE(h.WaitConnected(index));
        ASSERT_TRUE(h.WaitPainted(100, 200));
        // Mirror a while: a later frame (the ticker moves) and a key both ways.
        const QImage first = h.panel->Canvas()->Bitmap().copy();
        h.remote.SendKeyCode(AKEYCODE_HOME);
        ASSERT_TRUE(test::WaitUntil([&] { return h.panel->Canvas()->Bitmap() != first; }));
        h.remote.Stop();
        ASSERT_TRUE(h.WaitDisconnected(index));
    };
    // Warm up: the first sessions fill caches of Qt, FFmpeg and the allocator.
    const int warmUp = 3;
    for (int i = 1; i <= warmUp; ++i)
        session(static_cast<std::size_t>(i));
    const std::size_t threads = EntriesIn("/proc/self/task");
    const std::size_t descriptors = EntriesIn("/proc/self/fd");
    // The allocator's per-thread caches count as bytes in use; filled by the pool's
    // threads they alone grew by 600 KB over the run on a busy machine. Without them
    // the count is exact.
    if (kCountHeap) {
        const char *tunables = std::getenv("GLIBC_TUNABLES");
        ASSERT_TRUE(tunables && std::strstr(tunables, "glibc.malloc.tcache_count=0"))
            << "run with GLIBC_TUNABLES=glibc.malloc.tcache_count=0, as ctest does";
    }
    const std::size_t heap = mallinfo2().uordblks;

    for (int i = 1; i <= kSessions; ++i) {
        session(static_cast<std::size_t>(warmUp + i));
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(h.remote.SessionSeq(), warmUp + kSessions);
    for (const TDisconnectType reason : h.reasons)
        EXPECT_EQ(reason, TDisconnectType::E_None);

    EXPECT_EQ(EntriesIn("/proc/self/task"), threads);
    EXPECT_EQ(EntriesIn("/proc/self/fd"), descriptors);
    if (kCountHeap) {
        // Bytes in use may wander a little (event log, allocator bins), not by a session's worth each time.
        const long long grown = static_cast<long long>(mallinfo2().uordblks) - static_cast<long long>(heap);
        EXPECT_LT(grown, 512 * 1024) << "heap grew by " << grown << " bytes";
    }
}

} // namespace
} // namespace pivrel
