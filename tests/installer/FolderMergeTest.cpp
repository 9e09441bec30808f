// Moving extracted entries into the install folder: merged as an overwriting
// extraction would place them, never through a link of the folder.
#include "installer/FolderMerge.h"
#include "tests/platform/process/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using pivrel::CanMoveEntriesInto;
using pivrel::MoveEntriesInto;
using pivrel::test::TempFolder;
namespace fs = std::filesystem;

namespace {

void Write(const std::string &path, const std::string &text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
}

std::string Read(const std::string &path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(FolderMerge, FilesReplaceFilesAndLinksFoldersMergeAndNothingOutsideIsWritten)
{
    const TempFolder temp;
    const std::string from = temp / "staging/", to = temp / "install/", outside = temp / "outside/";
    Write(from + "Pivrel", "new client");
    Write(from + "piv-rel", "new server");
    Write(from + "adb", "new adb");
    Write(from + "wizard/brand.cfg", "new brands");
    Write(from + "wizard/pictures/a.png", "new picture");
    Write(from + "assets/b.png", "new asset");

    Write(to + "Pivrel", "old client");  // a file: replaced
    Write(outside + "server", "theirs"); // a link to a file: the link goes
    fs::create_symlink(outside + "server", to + "piv-rel");
    fs::create_symlink(outside + "gone", to + "adb"); // a dangling link: the link goes
    Write(to + "wizard/old.cfg", "kept");             // a folder: merged
    fs::create_directories(outside + "pictures");     // a link to a folder inside a folder: the link goes
    fs::create_symlink(outside + "pictures", to + "wizard/pictures");
    Write(to + "assets", "a file where the package has a folder"); // replaced by the folder

    ASSERT_TRUE(CanMoveEntriesInto(from, to));
    EXPECT_EQ(Read(to + "Pivrel"), "old client"); // the check moved nothing
    ASSERT_TRUE(MoveEntriesInto(from, to));
    EXPECT_EQ(Read(to + "Pivrel"), "new client");
    EXPECT_EQ(Read(to + "piv-rel"), "new server");
    EXPECT_EQ(Read(to + "adb"), "new adb");
    EXPECT_EQ(Read(to + "wizard/brand.cfg"), "new brands");
    EXPECT_EQ(Read(to + "wizard/old.cfg"), "kept");
    EXPECT_EQ(Read(to + "wizard/pictures/a.png"), "new picture");
    EXPECT_EQ(Read(to + "assets/b.png"), "new asset");
    for (const char *name : {"piv-rel", "adb", "wizard/pictures"})
        EXPECT_FALSE(fs::is_symlink(to + name)) << name;
    EXPECT_EQ(Read(outside + "server"), "theirs");
    EXPECT_FALSE(fs::exists(outside + "gone"));
    EXPECT_TRUE(fs::is_empty(outside + "pictures"));
}

TEST(FolderMerge, AFileWhereTheFolderHoldsAFolderIsRefused)
{
    const TempFolder temp;
    const std::string from = temp / "staging/", to = temp / "install/";
    Write(from + "wizard", "a file");
    Write(to + "wizard/brand.cfg", "mine");
    EXPECT_FALSE(CanMoveEntriesInto(from, to)); // found before anything moves
    EXPECT_FALSE(MoveEntriesInto(from, to));
    EXPECT_EQ(Read(to + "wizard/brand.cfg"), "mine");
}
