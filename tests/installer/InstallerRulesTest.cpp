// The installer's small rules: the channel tag, the drive list, the library
// check's reading, the package listing's reading and the uninstall plan.
#include "installer/ChannelTag.h"
#include "installer/MissingLibraries.h"
#include "installer/MountList.h"
#include "installer/PackageListing.h"
#include "installer/UninstallPlan.h"

#include <gtest/gtest.h>

using namespace pivrel;

// name becomes the test's name through the lambda below, so each must be unique and a valid
// identifier.
struct TagCase {
    const char *name;
    const char *path;
    const char *tag;
};

class ChannelTag : public testing::TestWithParam<TagCase> {};

// By the cases: the tag is what follows the first dot of the file name ("abc.def" kept whole). A
// lowercase ".exe" is dropped first, but ".EXE" is not, and dots in folder names never count.
TEST_P(ChannelTag, ComesFromTheFileNameOnly) { EXPECT_EQ(ChannelTagFromProgramPath(GetParam().path), GetParam().tag); }

INSTANTIATE_TEST_SUITE_P(Names, ChannelTag,
                         testing::Values(TagCase{"OneTag", "/home/jo/Downloads/PivrelSetup.abc", "abc"},
                                         TagCase{"NoTag", "/home/jo/Downloads/PivrelSetup", ""},
                                         TagCase{"DottedTag", "/tmp/PivrelSetup.abc.def", "abc.def"},
                                         TagCase{"WindowsName", "/tmp/PivrelSetup.abc.exe", "abc"},
                                         TagCase{"WindowsNameWithoutTag", "/tmp/PivrelSetup.exe", ""},
                                         TagCase{"UpperCaseExtensionStays", "/tmp/PivrelSetup.EXE", "EXE"},
                                         TagCase{"DotsInFoldersIgnored", "/home/jo.x/v1.2/PivrelSetup.abc", "abc"},
                                         TagCase{"DotsInFoldersWithoutTag", "/home/jo.x/PivrelSetup", ""}),
                         [](const testing::TestParamInfo<TagCase> &param) { return std::string(param.param.name); });

TEST(MountList, ParsesMountInfoAndUnescapesMountPoints)
{
    // Each line has major:minor as its third field and the mount point as its fifth. Filesystem
    // type and source follow the " - " separator. "\040" is an escaped space; the garbage line is
    // dropped, so five lines give four mounts.
    const std::vector<Mount> mounts =
        ParseMountInfo("22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                       "23 22 8:17 / /mnt/My\\040Data rw - xfs /dev/sdb1 rw\n"
                       "garbage line\n"
                       "24 22 0:5 / /proc rw,nosuid - proc proc rw\n"
                       "25 22 8:33 / /media/usb ro,nosuid master:2 - vfat /dev/sdc1 ro\n");
    ASSERT_EQ(mounts.size(), 4u);
    EXPECT_EQ(mounts[0].MountPoint, "/");
    EXPECT_EQ(mounts[0].FsType, "ext4");
    EXPECT_EQ(mounts[1].MountPoint, "/mnt/My Data");
    // Device is the major:minor field, not the /dev path.
    EXPECT_EQ(mounts[1].Device, "8:17");
    EXPECT_FALSE(mounts[1].ReadOnly);
    EXPECT_EQ(mounts[2].FsType, "proc");
    // ReadOnly comes from the "ro" mount options.
    EXPECT_TRUE(mounts[3].ReadOnly);
}

TEST(MountList, HomeFolderFirstThenEveryOtherUsableLocalDisk)
{
    const std::vector<Mount> mounts =
        ParseMountInfo("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                       "2 1 8:2 / /home rw - ext4 /dev/sda2 rw\n"          // holds the home folder
                       "3 1 8:17 / /mnt/data rw - xfs /dev/sdb1 rw\n"      // offered
                       "4 1 0:5 / /proc rw - proc proc rw\n"               // pseudo
                       "5 1 0:40 / /mnt/share rw - nfs4 srv:/x rw\n"       // network
                       "6 1 0:41 / /run rw - tmpfs tmpfs rw\n"             // memory
                       "7 1 8:33 / /media/stick rw - vfat /dev/sdc1 rw\n"  // removable (see usable)
                       "8 1 8:49 / /mnt/ro ro - ext4 /dev/sdd1 ro\n"       // read-only
                       "9 1 8:65 / /mnt/locked rw - ext4 /dev/sde1 rw\n"   // root not writable (see usable)
                       "10 1 8:17 / /srv/again rw - xfs /dev/sdb1 rw\n"    // the same disk again
                       "11 1 8:81 /sub /mnt/bind rw - ext4 /dev/sdf1 rw\n" // a folder of a disk, not its root
                       "12 1 8:97 / /mnt/win rw - ntfs3 /dev/sdg1 rw\n");  // offered
    // Removable and unwritable mounts are not visible in the text, so this callback rules them out
    // by mount point.
    const auto usable = [](const Mount &mount) {
        return mount.MountPoint != "/media/stick" && mount.MountPoint != "/mnt/locked";
    };
    // The given home path comes first, unchanged; other disks follow in mount order as root plus
    // "/Pivrel". /srv/again is left out because device 8:17 is already offered through /mnt/data.
    EXPECT_EQ(DriveList("/home/jo/.local/share/Pivrel", mounts, usable),
              (std::vector<std::string>{"/home/jo/.local/share/Pivrel", "/mnt/data/Pivrel", "/mnt/win/Pivrel"}));
    // No home path and no mounts gives an empty list, not one empty entry.
    EXPECT_EQ(DriveList("", {}, usable), std::vector<std::string>{});
}

TEST(MissingLibraries, NamesTheLibrariesAndTheirDebianPackagesOnOneLine)
{
    // Only "=> not found" lines count; the vdso line and resolved libraries are skipped, and the
    // order is kept.
    const std::vector<std::string> missing =
        MissingLibraries("\tlinux-vdso.so.1 (0x00007ffd)\n"
                         "\tlibQt6Widgets.so.6 => not found\n"
                         "\tlibavcodec.so.59 => /lib/x86_64-linux-gnu/libavcodec.so.59 (0x00007f)\n"
                         "\tlibQt6Gui.so.6 => not found\n"
                         "\tlibcrypto.so.3 => not found\n"
                         "\tlibssl.so.3 => not found\n"
                         "\tlibmystery.so.9 => not found\n");
    EXPECT_EQ(missing, (std::vector<std::string>{"libQt6Widgets.so.6", "libQt6Gui.so.6", "libcrypto.so.3",
                                                 "libssl.so.3", "libmystery.so.9"}));
    // Every missing name is listed, but the install command is shorter: five libraries yield three
    // packages.
    EXPECT_EQ(MissingLibrariesMessage(missing),
              "Missing libraries: libQt6Widgets.so.6, libQt6Gui.so.6, libcrypto.so.3, libssl.so.3, libmystery.so.9. "
              "Install them with: sudo apt-get install libqt6widgets6 libqt6gui6 libssl3");
    EXPECT_TRUE(MissingLibraries("\tlibc.so.6 => /lib/x86_64-linux-gnu/libc.so.6 (0x1)\n").empty());
}

// What Debian's 7za 16.02 prints for "l -slt" of a package with encrypted headers.
constexpr const char *kListing = "\n7-Zip (a) [64] 16.02 : Copyright (c) 1999-2016 Igor Pavlov : 2016-05-21\n"
                                 "\nListing archive: package.7z\n\n\nEnter password (will not be echoed):\n"
                                 "--\nPath = package.7z\nType = 7z\nPhysical Size = 11839\nHeaders Size = 303\n"
                                 "Solid = -\nBlocks = 2\n\n----------\n"
                                 "Path = wizard\nSize = 0\nPacked Size = 0\nAttributes = D drwxr-xr-x\nCRC = \n\n"
                                 "Path = wizard/brand.cfg\nSize = 3\nPacked Size = 16\nAttributes = A -rw-r--r--\n\n"
                                 "Path = Pivrel\nSize = 35664\nPacked Size = 11520\nAttributes = A -rwxr-xr-x\n\n";

TEST(PackageListing, GivesEachEntrysSizeAndTheRoomTheyTakeInWholeBlocks)
{
    // Entries start after the "----------" line; the archive's own block with "Path = package.7z"
    // above it is not an entry.
    const std::optional<std::vector<PackageEntry>> entries = ParsePackageListing(kListing);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3u);
    EXPECT_EQ((*entries)[0].Path, "wizard");
    // Folder comes from the "D" in Attributes.
    EXPECT_TRUE((*entries)[0].Folder);
    EXPECT_EQ((*entries)[1].Path, "wizard/brand.cfg");
    EXPECT_EQ((*entries)[1].Size, 3u);
    EXPECT_FALSE((*entries)[1].Folder);
    EXPECT_EQ((*entries)[2].Size, 35664u);
    // Folder 4096, 3 bytes 4096, 35664 bytes 36864, an uninstaller of 5000 bytes 8192, the working folder 4096.
    EXPECT_EQ(RoomNeeded(*entries, 5000, 4096), 4096u + 4096u + 36864u + 8192u + 4096u);
}

TEST(PackageListing, AListingWithoutEntriesOrWithABadSizeIsNone)
{
    // A wrong password: 7-Zip stops before the entry list.
    EXPECT_FALSE(ParsePackageListing("Enter password (will not be echoed):\n\nErrors: 1\n"));
    // A size that is not all digits refuses the whole listing, not just that entry.
    EXPECT_FALSE(ParsePackageListing("----------\nPath = Pivrel\nSize = 12x\n"));
    // An entry with no Size line is refused too.
    EXPECT_FALSE(ParsePackageListing("----------\nPath = Pivrel\nAttributes = A\n"));
    // A separator with no entries after it is an empty list. That differs from the wrong-password
    // output, which never reaches a separator.
    EXPECT_EQ(ParsePackageListing("----------\n")->size(), 0u);
}

TEST(UninstallPlan, ActsOnlyOnTheRecordedFolderOrOneHoldingTheClient)
{
    EXPECT_EQ(UninstallFileNames(), (std::vector<std::string>{"adb", "piv-rel", "Pivrel", "Pivrel.png"}));
    EXPECT_EQ(UninstallFolderNames(), std::vector<std::string>{"wizard"});
    // The folder keeps its trailing "/"; a bare name with no "/" has no folder and gives "".
    EXPECT_EQ(FolderOf("/home/jo/Pivrel/Uninstall"), "/home/jo/Pivrel/");
    EXPECT_EQ(FolderOf("Uninstall"), "");

    // The folder of the recorded uninstaller always qualifies. Any other folder passes only when
    // the third argument is true, and an empty record with false passes nothing.
    EXPECT_TRUE(IsInstallation("/opt/p/", "/opt/p/Uninstall", false));
    EXPECT_TRUE(IsInstallation("/copy/", "/opt/p/Uninstall", true));
    EXPECT_FALSE(IsInstallation("/copy/", "/opt/p/Uninstall", false));
    EXPECT_FALSE(IsInstallation("/copy/", "", false));
}
