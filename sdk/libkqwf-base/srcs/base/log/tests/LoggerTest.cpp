#include "base/log/console_appender.h"
#include "base/log/logger.h"

#include "testing/LogReader.h"
#include "testing/StdoutCapture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <regex>
#include <unistd.h>

namespace {

using kqwf::log::ConsoleAppender;
using ovtest::StdoutCapture;

const char* const kStamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})";

// Runs first: the registry is process-wide.
TEST(LoggerTest, rootIsConsoleForEveryNameBeforeSetUp)
{
    kqwf::log::ILogAppender* root = kqwf::log::root_logger();
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(root->is_file());
    EXPECT_EQ(kqwf::log::get_logger("sqlite"), root);
    EXPECT_EQ(kqwf::log::get_logger("ft"), root);
}

TEST(LoggerTest, consoleLineHasHeaderAndLineEnd)
{
    ConsoleAppender out(8);
    StdoutCapture capture;
    out.log(7, "hello %d %s", 5, "there");
    const std::string text = capture.take();
    const std::string expected = std::string("^") + kStamp + "\\[" + std::to_string(gettid())
                                 + "\\]\\[DEBUG\\] - hello 5 there\r\n$";
    EXPECT_TRUE(std::regex_match(text, std::regex(expected))) << text;
}

struct LevelCase {
    const char* name;
    int threshold;
    int level;
    bool written;
};

class LoggerLevelTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LoggerLevelTest, writesOnlyFromOneToThreshold)
{
    const LevelCase& c = GetParam();
    ConsoleAppender out(c.threshold);
    StdoutCapture capture;
    out.log(c.level, "m");
    EXPECT_EQ(!capture.take().empty(), c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LoggerLevelTest,
    ::testing::Values(
        LevelCase{"levelZeroNever", 8, 0, false},
        LevelCase{"negativeNever", 8, -1, false},
        LevelCase{"alertAtNotset", 8, 1, true},
        LevelCase{"notsetAtNotset", 8, 8, true},
        LevelCase{"notsetAboveDebug", 7, 8, false},
        LevelCase{"debugAtDebug", 7, 7, true},
        LevelCase{"warnAboveError", 3, 4, false},
        LevelCase{"errorAtError", 3, 3, true},
        LevelCase{"thresholdLoweredToEight", 12, 8, true},
        LevelCase{"nineAlwaysDropped", 12, 9, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoggerTest, levelNamesMatchTable)
{
    const char* names[] = {"place holder", "ALERT", "CRIT", "ERROR", "WARN", "NOTICE", "INFO", "DEBUG", "NOTSET"};
    for (int level = 0; level <= 8; ++level)
        EXPECT_STREQ(kqwf::log::BasicAppender::level_name(level), names[level]);
}

struct SourceCase {
    const char* name;
    const char* file;
    const char* shown;
};

class LoggerSourceTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(LoggerSourceTest, showsFileAfterLastSeparator)
{
    ConsoleAppender out(8);
    StdoutCapture capture;
    out.log_src(7, 61, "Conn::open", GetParam().file, "x");
    const std::string text = capture.take();
    const std::string tag = std::string("[DEBUG][61>Conn::open>") + GetParam().shown + "] - x\r\n";
    EXPECT_NE(text.find(tag), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoggerSourceTest,
    ::testing::Values(
        SourceCase{"backslashes", "src\\net\\conn_file", "conn_file"},
        SourceCase{"slashes", "/work/sdk/conn.cpp", "conn.cpp"},
        SourceCase{"mixed", "a/b\\c.cpp", "c.cpp"},
        SourceCase{"noSeparator", "conn.cpp", "conn.cpp"},
        SourceCase{"endsInBackslash", "src\\net\\", "src\\net\\"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoggerTest, functionHeaderShowsLineAndFunction)
{
    ConsoleAppender out(8);
    StdoutCapture capture;
    out.log_fn(3, 12, "run", "failed %s", "now");
    EXPECT_NE(capture.take().find("[ERROR][12>run] - failed now\r\n"), std::string::npos);
}

TEST(LoggerTest, longLocationIsCutToHeaderBuffer)
{
    ConsoleAppender out(8);
    const std::string function(2000, 'f');
    StdoutCapture capture;
    out.log_src(6, 1, function.c_str(), "file.cpp", "tail");
    const std::string text = capture.take();
    const size_t dash = text.find(" - tail\r\n");
    ASSERT_NE(dash, std::string::npos) << text.substr(0, 100);
    EXPECT_EQ(dash, 511u);
}

TEST(LoggerTest, vaListVariantFormats)
{
    ConsoleAppender out(8);
    StdoutCapture capture;
    auto call = [&out](const char* format, ...) {
        va_list args;
        va_start(args, format);
        out.log_v(4, format, args);
        va_end(args);
    };
    call("%s=%d", "n", 42);
    EXPECT_NE(capture.take().find("[WARN] - n=42\r\n"), std::string::npos);
}

TEST(LoggerTest, macroLogsThroughRootWithSourceFile)
{
    StdoutCapture capture;
    KQWF_LOG(kqwf::log::LV_INFO, "started %d", 1);
    const std::string text = capture.take();
    EXPECT_NE(text.find(">LoggerTest.cpp] - started 1\r\n"), std::string::npos) << text;
}

TEST(LoggerTest, registryRoutesNamesOnceRootIsFile)
{
    ovtest::TempDir dir;
    kqwf::log::set_root_rolling(8, dir.file("root.log"), 1 << 20, 3);
    kqwf::log::add_rolling_logger("ft", 6, dir.file("ft.log"), 1 << 20, 3);
    kqwf::log::ILogAppender* root = kqwf::log::root_logger();
    EXPECT_TRUE(root->is_file());
    kqwf::log::ILogAppender* ft = kqwf::log::get_logger("ft");
    EXPECT_NE(ft, root);
    EXPECT_EQ(kqwf::log::get_logger("sqlite"), root);
    EXPECT_EQ(kqwf::log::get_logger("FT"), root);

    ft->log(6, "to ft");
    kqwf::log::get_logger("common")->log(6, "to root");
    EXPECT_TRUE(ovtest::logHasLine(ovtest::readLogLines(dir.file("ft.log")), {"[INFO] - to ft"}));
    EXPECT_TRUE(ovtest::logHasLine(ovtest::readLogLines(dir.file("root.log")), {"[INFO] - to root"}));

    kqwf::log::add_rolling_logger("ft", 6, dir.file("ft2.log"), 1 << 20, 3);
    kqwf::log::get_logger("ft")->log(6, "replaced");
    EXPECT_TRUE(ovtest::logHasLine(ovtest::readLogLines(dir.file("ft2.log")), {"replaced"}));

    kqwf::log::set_root_console(8);
    EXPECT_EQ(kqwf::log::get_logger("ft"), kqwf::log::root_logger());
    EXPECT_FALSE(kqwf::log::root_logger()->is_file());
}

}  // namespace
