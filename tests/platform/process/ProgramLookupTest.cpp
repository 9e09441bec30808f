/*
 * Parameterized tests of `FindProgram`, which looks for a name first in an optional program folder
 * and then along PATH. Files that are not executable and folders are skipped. Names holding a
 * slash come back as given, and a name found nowhere gives an empty string. The fixture builds
 * three temporary folders and points PATH at two of them, and `Expected` turns each case's short
 * prefixed answer into a real path.
 */
#include "platform/process/ProgramLookup.h"
#include "tests/platform/process/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace pivrel;
using pivrel::test::TempFolder;

struct LookupCase {
    const char *name;
    bool withProgramFolder;
    const char *expected; // "app/…", "first/…", "second/…", a literal, or "" for none
};
// Names the case in gtest output, writing "(empty)" for the empty name.
void PrintTo(const LookupCase &c, std::ostream *out)
{
    *out << (*c.name ? c.name : "(empty)") << (c.withProgramFolder ? "" : " without folder");
}

// A program folder and two PATH folders, with PATH set to "first::second".
class ProgramLookup : public testing::TestWithParam<LookupCase> {
protected:
    // app holds tool and a non-executable plain; first holds tool, other and a non-executable
    // plain; second holds other, last, plain and a script named folder, while app has a real
    // directory named folder.
    void SetUp() override
    {
        app_.AddScript("tool", "");
        std::filesystem::permissions(app_.AddScript("plain", ""), std::filesystem::perms::owner_read);
        std::filesystem::create_directory(app_ / "folder");
        for (const char *name : {"tool", "other", "plain"})
            first_.AddScript(name, "");
        std::filesystem::permissions(first_ / "plain", std::filesystem::perms::owner_read);
        for (const char *name : {"other", "last", "plain", "folder"})
            second_.AddScript(name, "");
        if (const char *path = std::getenv("PATH"))
            savedPath_ = path;
        // The empty entry between the colons sits between the two folders on PATH.
        setenv("PATH", (first_.Path() + "::" + second_.Path()).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", savedPath_.c_str(), 1); }

    // Swaps a known prefix for its folder, so "first/tool" becomes the first folder's path plus
    // "/tool"; any other text, including "" for none, is returned unchanged.
    std::string Expected(const std::string &expected) const
    {
        for (const auto &[prefix, folder] : {std::pair{"app/", &app_}, {"first/", &first_}, {"second/", &second_}})
            if (expected.starts_with(prefix))
                return *folder / expected.substr(std::string(prefix).size());
        return expected;
    }

    TempFolder app_, first_, second_;
    std::string savedPath_;
};

TEST_P(ProgramLookup, FindsTheProgramFolderFirstThenPath)
{
    const LookupCase &c = GetParam();
    // The program folder is passed with a trailing slash, or as an empty string when the case has
    // none.
    EXPECT_EQ(FindProgram(c.name, c.withProgramFolder ? app_.Path() + "/" : ""), Expected(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Names, ProgramLookup,
                         testing::Values(LookupCase{"tool", true, "app/tool"}, LookupCase{"tool", false, "first/tool"},
                                         LookupCase{"other", true, "first/other"},
                                         LookupCase{"last", true, "second/last"},
                                         LookupCase{"plain", true, "second/plain"},   // not executable before
                                         LookupCase{"folder", true, "second/folder"}, // a folder is no program
                                         LookupCase{"missing", true, ""}, LookupCase{"", true, ""},
                                         LookupCase{"/opt/x/tool", true, "/opt/x/tool"},
                                         LookupCase{"./tool", true, "./tool"}));
