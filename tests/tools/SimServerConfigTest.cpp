// Launch words and options of the simulated server, and the frame size it streams.

#include "tools/simphone/ServerConfig.h"

#include <gtest/gtest.h>

using namespace pivrel::simphone;

namespace {

// Each shape splits or joins the same launch words differently and wraps them in other adb words,
// so the parser must find the class name and read the words after it wherever the word boundaries
// fall.
TEST(LaunchWords, FoundInEveryShapeOfTheAdbCommand)
{
    const std::vector<std::vector<std::string>> shapes = {
        {"-s", "127.0.0.2:5555", "shell",
         "CLASSPATH=/data/local/tmp/piv-rel.jar app_process / lab.pivrel.Server 1920 8000000 60 true 0 false true"},
        {"-s", "X", "shell", "CLASSPATH=/data/local/tmp/piv-rel.jar", "app_process", "/", "lab.pivrel.Server", "1920",
         "8000000", "60", "true", "0", "false", "true"},
        {"app_process / lab.pivrel.Server 1920 8000000", "60 true 0 false true"},
    };
    for (const auto &words : shapes) {
        ServerConfig config;
        std::string error;
        ASSERT_TRUE(ParseLaunchWords(words, config, error)) << error;
        EXPECT_EQ(config.maxSize, 1920);
        EXPECT_EQ(config.bitRate, 8000000);
        EXPECT_EQ(config.fps, 60);
        EXPECT_TRUE(config.forward);
        EXPECT_TRUE(config.UseForward());
        // Only the seven words after the class name are kept; the serial, shell and CLASSPATH
        // words before it are not.
        EXPECT_EQ(config.launchWords.size(), 7u);
    }
}

TEST(LaunchWords, RefusesMissingClassAndBadWords)
{
    // In turn these are a different class, a size with a letter in front, a bit rate with a unit
    // suffix, a frame rate spelled out, and a flag that is neither true nor false. Each must fail
    // and leave a message in error.
    const std::vector<std::vector<std::string>> bad = {
        {"shell", "app_process / other.Main 1920"},
        {"lab.pivrel.Server x1920"},
        {"lab.pivrel.Server 1920 8M"},
        {"lab.pivrel.Server 1920 8000000 sixty"},
        {"lab.pivrel.Server 1920 8000000 60 yes"},
    };
    for (const auto &words : bad) {
        ServerConfig config;
        std::string error;
        // words[0] identifies the failing case in the test output.
        EXPECT_FALSE(ParseLaunchWords(words, config, error)) << words[0];
        EXPECT_FALSE(error.empty());
    }
}

// Here --tunnel forward asks for the forward tunnel, yet the fourth launch word, false, decides.
// Only when no launch words are given does the option choose.
TEST(LaunchWords, ForwardFlagOverridesTunnelOption)
{
    ServerConfig config;
    std::string error;
    ASSERT_TRUE(ParseServerCommandLine(
        {"--port", "27183", "--tunnel", "forward", "--", "lab.pivrel.Server 1920 2000000 60 false 0 false true"},
        config, error));
    EXPECT_FALSE(config.UseForward());
    ServerConfig noWords;
    ASSERT_TRUE(ParseServerCommandLine({"--port", "27183", "--tunnel", "forward"}, noWords, error));
    EXPECT_TRUE(noWords.UseForward());
}

TEST(ServerCommandLine, OptionsAndErrors)
{
    ServerConfig config;
    std::string error;
    ASSERT_TRUE(ParseServerCommandLine({"--port", "27190", "--size", "1004x2000", "--fps", "15", "--fault",
                                        "short-info", "--name", "Tab", "--log", "/tmp/l", "--commands", "/tmp/c"},
                                       config, error))
        << error;
    // With no launch words, the port, frame size and rate all come from the options, and --size is
    // taken as given.
    EXPECT_EQ(config.port, 27190);
    EXPECT_EQ(config.StreamFrameSize().width, 1004);
    EXPECT_EQ(config.StreamFrameSize().height, 2000);
    EXPECT_EQ(config.FramesPerSecond(), 15);
    EXPECT_EQ(config.fault, ServerFault::ShortInfo);

    // Each case must be refused. A port is required and must lie in 1..65535. Both sides must be
    // even and nonzero. The tunnel and fault options take only known names, fps must be positive,
    // and every option needs its value. Unknown options fail, and words after -- must hold the
    // class name.
    const std::vector<std::vector<std::string>> bad = {
        {}, // no port
        {"--port", "0"},
        {"--port", "70000"},
        {"--port", "1", "--size", "1001x2000"}, // odd side
        {"--port", "1", "--size", "0x2000"},
        {"--port", "1", "--tunnel", "sideways"},
        {"--port", "1", "--fault", "melt"},
        {"--port", "1", "--fps", "0"},
        {"--port"},
        {"--port", "1", "--bogus"},
        {"--port", "1", "--", "no class here"},
    };
    for (const auto &args : bad) {
        ServerConfig c;
        EXPECT_FALSE(ParseServerCommandLine(args, c, error)) << (args.empty() ? "" : args.back());
    }
    // exit-at-once is accepted without any port; in the process test this fault makes the server
    // exit with code 0 and never connect.
    ServerConfig exitAtOnce;
    EXPECT_TRUE(ParseServerCommandLine({"--fault", "exit-at-once"}, exitAtOnce, error));
}

// The longer side becomes maxSize and the shorter one is scaled in proportion, then rounded down
// to a multiple of eight. For example, 1080*1920/2340 is about 886, giving 880, and 1080*1024/2340
// is about 472.6, giving 472. A maxSize of 0, or one not below the longer side (as with 720x1600
// at 1920), leaves the size as it is.
TEST(FrameSizing, LongerSideBecomesMaxSizeInMultiplesOfEight)
{
    const struct {
        FrameSize screen;
        int maxSize;
        FrameSize expected;
    } cases[] = {
        {{1080, 2340}, 1920, {880, 1920}},  {{2340, 1080}, 1920, {1920, 880}}, {{1080, 2340}, 0, {1080, 2340}},
        {{1080, 2340}, 2340, {1080, 2340}}, {{1080, 2340}, 1024, {472, 1024}}, {{720, 1600}, 1920, {720, 1600}},
    };
    for (const auto &c : cases) {
        const FrameSize s = ScaleToMaxSize(c.screen, c.maxSize);
        EXPECT_EQ(s.width, c.expected.width) << c.screen.width << "x" << c.screen.height << "@" << c.maxSize;
        EXPECT_EQ(s.height, c.expected.height) << c.screen.width << "x" << c.screen.height << "@" << c.maxSize;
    }
}

} // namespace
