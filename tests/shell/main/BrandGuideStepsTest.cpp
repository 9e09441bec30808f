/*
 * Checks the pure helpers behind the brand guide without any window. GuidePicturePath joins a
 * picture name onto the wizard folder only when the name is relative and stays inside it.
 * GuideNext and GuidePrevious turn a button press into either a new step index with its caption or
 * a leave to another page. GuideStepCount and GuideStepAt read a brand's steps from the parsed
 * guide file. Each test runs a table of cases in a loop and prints the case on failure.
 */
#include "shell/main/BrandGuideSteps.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pivrel {
namespace {

TEST(GuidePicturePathTest, OnlyRelativePathsInsideTheWizardFolder)
{
    // Each row pairs a picture name with the path expected, or nullopt where the name is refused.
    // Empty, dot-only, parent-climbing, trailing-slash, absolute and embedded-NUL names are
    // refused. A lone "..png" and a "." segment in the middle still pass, because neither climbs
    // out of the folder.
    const struct {
        std::string name;
        std::optional<std::string> path;
    } cases[] = {
        {"mi1.png", "/app/wizard/mi1.png"},
        {"..png", "/app/wizard/..png"},
        {"", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"../secret.png", std::nullopt},
        {"brandx/1.png", "/app/wizard/brandx/1.png"},
        {"brandx/deep/./1.png", "/app/wizard/brandx/deep/./1.png"},
        {"brandx/", std::nullopt},
        {"brandx/..", std::nullopt},
        {"brandx/../1.png", std::nullopt},
        {"brandx/../../wizard/1.png", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {std::string("a\0b.png", 7), std::nullopt},
    };
    for (const auto &c : cases) {
        // The folder given with and without its trailing slash must give the same single-slash
        // path.
        EXPECT_EQ(GuidePicturePath("/app/wizard/", c.name), c.path) << c.name;
        EXPECT_EQ(GuidePicturePath("/app/wizard", c.name), c.path) << c.name;
    }
}

TEST(GuideMoveTest, NextAndPreviousWalkTheSteps)
{
    // Each row is one press. It gives next or previous, the current index and step count, and the
    // expected leave. The index and caption are checked only when the move stays. Example: next
    // from index 1 of 3 stays at 2 with caption "Step 3/3". Next from the last index, or with a
    // count of 0, leaves to waiting. Previous from index 0 leaves to the brand choice.
    const struct {
        bool next;
        long long index;
        std::size_t count;
        GuideLeave leave;
        long long newIndex;
        std::string caption;
    } cases[] = {
        {true, 0, 3, GuideLeave::Stay, 1, "Step 2/3"},   {true, 1, 3, GuideLeave::Stay, 2, "Step 3/3"},
        {true, 2, 3, GuideLeave::ToWaiting, 2, ""},      {true, 0, 1, GuideLeave::ToWaiting, 0, ""},
        {true, 0, 0, GuideLeave::ToWaiting, 0, ""},      {true, 4, 0, GuideLeave::ToWaiting, 4, ""},
        {false, 2, 3, GuideLeave::Stay, 1, "Step 2/3"},  {false, 1, 3, GuideLeave::Stay, 0, "Step 1/3"},
        {false, 0, 3, GuideLeave::ToBrandChoice, 0, ""}, {false, 0, 0, GuideLeave::ToBrandChoice, 0, ""},
    };
    for (const auto &c : cases) {
        const GuideMove move = c.next ? GuideNext(c.index, c.count) : GuidePrevious(c.index, c.count);
        SCOPED_TRACE((c.next ? "next from " : "previous from ") + std::to_string(c.index) + " of " +
                     std::to_string(c.count));
        EXPECT_EQ(move.Leave, c.leave);
        if (move.Leave == GuideLeave::Stay) {
            EXPECT_EQ(move.Index, c.newIndex);
            EXPECT_EQ(move.Caption, c.caption);
        }
    }
}

TEST(GuideStepTest, StepsOfOddOrMissingShapesReadAsEmpty)
{
    // Brand names are plain keys, even one full of dots, slashes and brackets. Steps that are not
    // objects, or whose fields are not strings, must read as empty and not throw.
    const auto brands = nlohmann::ordered_json::parse(R"({
        "A.b/c[0]": [{"txt": "one", "img": "1.png"}, {"txt": 5, "img": null}, "text", {}],
        "NotAList": {"txt": "x"},
        "Empty": []
    })");
    // Every list entry counts, the malformed ones too, so the first brand has 4 steps. A value
    // that is not a list, an empty list, an unknown brand and a guide that is not an object all
    // count 0.
    EXPECT_EQ(GuideStepCount(brands, "A.b/c[0]"), 4u);
    EXPECT_EQ(GuideStepCount(brands, "NotAList"), 0u);
    EXPECT_EQ(GuideStepCount(brands, "Empty"), 0u);
    EXPECT_EQ(GuideStepCount(brands, "Unknown"), 0u);
    EXPECT_EQ(GuideStepCount(nlohmann::ordered_json::array(), "A"), 0u);

    EXPECT_EQ(GuideStepAt(brands, "A.b/c[0]", 0).Text, "one");
    EXPECT_EQ(GuideStepAt(brands, "A.b/c[0]", 0).Image, "1.png");
    // Index 1 holds a number and a null, 2 is a bare string and 3 an empty object. Indexes 4 and
    // -1 are out of range. Each gives empty text and image.
    for (long long index : {1LL, 2LL, 3LL, 4LL, -1LL}) {
        const GuideStep step = GuideStepAt(brands, "A.b/c[0]", index);
        EXPECT_TRUE(step.Text.empty()) << index;
        EXPECT_TRUE(step.Image.empty()) << index;
    }
    EXPECT_TRUE(GuideStepAt(brands, "NotAList", 0).Text.empty());
}

} // namespace
} // namespace pivrel
