/*
 * Exercises the file helpers under a throw-away home. Atomic writes must replace a file whole and
 * owner-only, or fail leaving the old file and no temporary, even when the writer is killed midway
 * or a stale temporary lies beside it. Folder creation must make owner-only parents and refuse
 * files in the way. Bounded reads refuse anything but a small regular file, and the streaming
 * writer truncates on Create. TemporariesBeside and Mode inspect results from outside, by name
 * prefix and by permission bits.
 */
#include "platform/files/FileIo.h"
#include "tests/platform/FileSizeLimit.h"
#include "tests/platform/TempConfigHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace pivrel;
using pivrel::test::TempConfigHome;
namespace fs = std::filesystem;

namespace {
// Lists entries in the same folder whose names start with the target's name and a dot, such as
// settings.cfg.k3Jx9Q beside settings.cfg; the tests read any such entry as a leftover temporary.
std::vector<std::string> TemporariesBeside(const std::string &path)
{
    std::vector<std::string> found;
    const std::string prefix = fs::path(path).filename().string() + ".";
    for (const auto &entry : fs::directory_iterator(fs::path(path).parent_path()))
        if (entry.path().filename().string().starts_with(prefix))
            found.push_back(entry.path().string());
    return found;
}

// Permission bits only; a failed stat leaves the zeroed struct, giving 0.
unsigned Mode(const std::string &path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}
} // namespace

TEST(FileIo, AtomicWriteReplacesTheFileOwnerOnlyAndLeavesNoTemporary)
{
    TempConfigHome home;
    const std::string path = home.Root() + "/settings.cfg";
    TempConfigHome::Write(path, "old");
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, "new contents", &error)) << error;
    EXPECT_EQ(TempConfigHome::Read(path), "new contents");
    // The replacement is 0600 whatever mode the old file was created with.
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_TRUE(TemporariesBeside(path).empty());
}

TEST(FileIo, FailedAtomicWriteKeepsTheOldFileAndSaysWhy)
{
    TempConfigHome home;
    std::string error;
    // A missing parent folder means no write, and the error text is filled.
    EXPECT_FALSE(WriteFileAtomically(home.Root() + "/missing/settings.cfg", "x", &error));
    EXPECT_FALSE(error.empty());

    // A folder in the target's place cannot be replaced by a file.
    const std::string blocked = home.Root() + "/blocked";
    fs::create_directories(blocked + "/inside");
    error.clear();
    EXPECT_FALSE(WriteFileAtomically(blocked, "x", &error));
    EXPECT_FALSE(error.empty());
    // The folder and its contents are untouched, and no temporary is left beside it.
    EXPECT_TRUE(fs::is_directory(blocked + "/inside"));
    EXPECT_TRUE(TemporariesBeside(blocked).empty());
}

TEST(FileIo, WriteFailingPartWayKeepsTheOldFileAndRemovesItsTemporary)
{
    TempConfigHome home;
    const std::string path = home.Root() + "/settings.cfg";
    TempConfigHome::Write(path, "old whole file");
    {
        pivrel::test::FileSizeLimit limit(64);
        std::string error;
        // Under the limit set for this scope a 200-byte write fails partway; the error must name
        // the write step.
        EXPECT_FALSE(WriteFileAtomically(path, std::string(200, 'n'), &error));
        EXPECT_NE(error.find("write"), std::string::npos) << error;
    }
    EXPECT_EQ(TempConfigHome::Read(path), "old whole file");
    EXPECT_TRUE(TemporariesBeside(path).empty());
}

TEST(FileIo, TemporaryLeftByAnInterruptedWriteNeverReplacesTheOldFile)
{
    TempConfigHome home;
    const std::string path = home.Root() + "/settings.cfg";
    TempConfigHome::Write(path, "old whole file");
    TempConfigHome::Write(path + ".k3Jx9Q", "{\"half\":"); // what a crash mid-write leaves

    std::string text;
    // Reading takes the real file, never the leftover temporary, and the next atomic write still
    // succeeds beside it.
    ASSERT_TRUE(ReadWholeFile(path, text, 1024));
    EXPECT_EQ(text, "old whole file");
    ASSERT_TRUE(WriteFileAtomically(path, "next"));
    EXPECT_EQ(TempConfigHome::Read(path), "next");
}

TEST(FileIo, WriterKilledAtAnyMomentLeavesOneWholeVersion)
{
    TempConfigHome home;
    const std::string path = home.Root() + "/devices.cfg";
    const std::string old(1000, 'o');
    // Two versions of 4 MiB each (4 << 20 bytes) make every write long, so the kill is likely to
    // land mid-write.
    const std::string first(4 << 20, 'a'), second(4 << 20, 'b');
    TempConfigHome::Write(path, old);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child writes first and second in turn forever and ends only when killed.
        for (int i = 0;; ++i)
            WriteFileAtomically(path, i % 2 ? second : first);
    }
    // Kill it while a temporary file exists, that is, in the middle of a write.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Spins until a temporary appears or 20 s pass; either way the child is killed and the check
    // below must still hold.
    while (TemporariesBeside(path).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);

    const std::optional<std::string> left = TempConfigHome::Read(path);
    ASSERT_TRUE(left);
    // Wherever the kill landed, the file is exactly one complete version: the old 1000 bytes or
    // all of a or b, never a mix or a truncation.
    EXPECT_TRUE(*left == old || *left == first || *left == second) << "size " << left->size();
}

TEST(FileIo, EnsureFolderMakesOwnerOnlyParentsAndRefusesFiles)
{
    TempConfigHome home;
    const std::string nested = home.Root() + "/a/b/c";
    ASSERT_TRUE(EnsureFolder(nested));
    EXPECT_TRUE(fs::is_directory(nested));
    // Parents made on the way are owner-only too, not only the last folder.
    EXPECT_EQ(Mode(home.Root() + "/a"), 0700u);
    EXPECT_TRUE(EnsureFolder(nested + "/")); // already there

    TempConfigHome::Write(home.Root() + "/plain", "x");
    // A regular file in the way, as the target or as a parent, fails, and so does an empty path.
    EXPECT_FALSE(EnsureFolder(home.Root() + "/plain"));
    EXPECT_FALSE(EnsureFolder(home.Root() + "/plain/sub"));
    EXPECT_FALSE(EnsureFolder(""));
}

TEST(FileIo, ReadWholeFileRefusesWhatIsNotASmallRegularFile)
{
    TempConfigHome home;
    const std::string file = home.Root() + "/file";
    TempConfigHome::Write(file, std::string(100, 'x'));
    std::string text = "untouched";
    // 100 bytes against a limit of 99 fails, while the same file with a limit of 100 succeeds
    // below: the limit is inclusive.
    EXPECT_FALSE(ReadWholeFile(file, text, 99));
    EXPECT_FALSE(ReadWholeFile(home.Root() + "/missing", text, 1000));
    EXPECT_FALSE(ReadWholeFile(home.Root(), text, 1000));
    const std::string fifo = home.Root() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(ReadWholeFile(fifo, text, 1000)); // returns at once, no writer needed
    // No failed read alters the output string.
    EXPECT_EQ(text, "untouched");
    EXPECT_TRUE(ReadWholeFile(file, text, 100));
    EXPECT_EQ(text.size(), 100u);
}

TEST(FileIo, FileWriterEmptiesAnExistingFileAndFailsWithoutItsFolder)
{
    TempConfigHome home;
    const std::string path = home.Root() + "/download";
    TempConfigHome::Write(path, "previous content");
    FileWriter writer;
    // Create empties an existing file at once, before any Write.
    ASSERT_TRUE(writer.Create(path));
    EXPECT_EQ(TempConfigHome::Read(path), "");
    EXPECT_TRUE(writer.Write("abc"));
    EXPECT_TRUE(writer.Write("def"));
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(TempConfigHome::Read(path), "abcdef");

    FileWriter orphan;
    // Create makes no missing folders, and a writer whose Create failed refuses Write and Close as
    // well.
    EXPECT_FALSE(orphan.Create(home.Root() + "/no/such/folder/file"));
    EXPECT_FALSE(orphan.Write("x"));
    EXPECT_FALSE(orphan.Close());
}
