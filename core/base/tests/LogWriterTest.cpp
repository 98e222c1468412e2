/*
 * Checks the shared log writer at its two outputs: the console, read by capturing stdout, and the
 * SDK's log file, read back from a temp directory. The suite fixes the time zone and the wall
 * clock so that console lines carry a known time. As the writer is a single instance, each test
 * starts with the log switch on and the echo off, and leaves both off. The log file grows over a
 * suite, so tests look for text of their own.
 */
#include "core/base/LogWriter.h"

#include "common/util/OHelperTime.h"
#include "sdk/core/manager/imanager.h"
#include "testing/LogReader.h"
#include "testing/StdoutCapture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

namespace log_writer_test {

namespace {

using namespace ovtest;

// 2026-12-14 01:02:03.045 UTC
int64_t fixedWallMs()
{
    // Falls 3723 seconds and 45 milliseconds after midnight UTC, which the console shows as
    // 01:02:03.045.
    return 1797210123045LL;
}

class LogWriterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // tzset makes the C library take up the new TZ, so local time reads as UTC whatever zone
        // the machine is in.
        setenv("TZ", "UTC", 1);
        tzset();
        s_dir = new TempDir;
        manager()->init(s_dir->path().c_str(), 7);
        // Static because SetClockSource is given its address and the clock is used long after this
        // function returns; tear-down passes null to withdraw it.
        static const OHelper::ClockSource clock{&fixedWallMs, nullptr};
        OHelper::SetClockSource(&clock);
    }
    static void TearDownTestSuite()
    {
        OHelper::SetClockSource(nullptr);
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        writer.SetLogSwitch(true);
        writer.SetPrintConsole(false);
    }
    void TearDown() override
    {
        writer.SetLogSwitch(false);
        writer.SetPrintConsole(false);
    }
    static std::vector<std::string> sdkLines() { return readLogLines(s_dir->file("OrvanCore.log")); }

    LogWriter& writer = LogWriter::Instance();
    static TempDir* s_dir;
};

TempDir* LogWriterTest::s_dir = nullptr;

TEST_F(LogWriterTest, isOneInstanceStartingSilent)
{
    EXPECT_EQ(&LogWriter::Instance(), &writer);
    writer.SetPrintConsole(true);
    EXPECT_TRUE(writer.GetPrintConsole());
    writer.SetPrintConsole(false);
    EXPECT_FALSE(writer.GetPrintConsole());
}

// The switch governs the plain text functions only: their lines reach neither output, while the
// printf-style WriteInfoV still writes to the SDK log.
TEST_F(LogWriterTest, textFunctionsDropLinesWhileSwitchIsOff)
{
    writer.SetLogSwitch(false);
    writer.SetPrintConsole(true);
    StdoutCapture capture;
    LogWriter::WriteInfor("dropped-info");
    LogWriter::WriteError("dropped-error");
    LogWriter::WriteInfoV("formatted %d passes", 5);
    EXPECT_EQ(capture.take(), "");
    EXPECT_FALSE(logHasLine(sdkLines(), {"dropped-"}));
    EXPECT_TRUE(logHasLine(sdkLines(), {"[INFO] - formatted 5 passes"}));
}

struct LevelCase {
    const char* name;
    int level;
    const char* consolePrefix;
    const char* sdkLevel; // "" when nothing reaches the SDK
};

// Inherits the suite setup and the writer's reset from LogWriterTest and adds only the parameter.
class LogWriterLevelTest : public LogWriterTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LogWriterLevelTest, echoesPrefixedLineAndSendsPlainText)
{
    const LevelCase& c = GetParam();
    const std::string text = std::string("level text ") + c.name;
    writer.SetPrintConsole(true);
    StdoutCapture capture;
    // The cast lets the "unknown" case pass 7, a level that gets no console prefix and sends
    // nothing to the SDK but is still echoed.
    writer.PushLog(text, static_cast<LogWriter::LOG_TYPE>(c.level));
    // For "info" the console shows "01:02:03.045 INFOR level text info" and two newlines; the SDK
    // line carries the text without that prefix.
    EXPECT_EQ(capture.take(), "01:02:03.045 " + std::string(c.consolePrefix) + text + "\n\n");
    if (*c.sdkLevel)
        EXPECT_TRUE(logHasLine(sdkLines(), {std::string("[") + c.sdkLevel + "] - " + text}));
    else
        EXPECT_FALSE(logHasLine(sdkLines(), {text}));
}

INSTANTIATE_TEST_SUITE_P(
    LogWriterTest, LogWriterLevelTest,
    ::testing::Values(LevelCase{"info", 0, "INFOR ", "INFO"}, LevelCase{"warning", 1, "WARNN ", "WARN"},
                      LevelCase{"error", 2, "ERROR ", "ERROR"}, LevelCase{"unknown", 7, "", ""}),
    [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

// WritesInfo answers exactly whether WriteInfor's line lands anywhere.
TEST_F(LogWriterTest, writesInfoTellsWhetherAnInfoLineLands)
{
    struct Case {
        bool logSwitch;
        bool console;
        int sdkLevel;
    };
    // No expected answer is listed: the loop finds out from both outputs whether the line landed
    // and compares WritesInfo with that.
    const Case cases[] = {{true, false, 7}, {true, false, 6}, {true, false, 5},
                          {true, true, 5},  {false, true, 7}, {false, false, 7}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        manager()->init(s_dir->path().c_str(), c.sdkLevel);
        writer.SetLogSwitch(c.logSwitch);
        writer.SetPrintConsole(c.console);
        // The running number makes each text unique, so a line left in the file by an earlier case
        // cannot pass for this one. It is raised only here, after SCOPED_TRACE has used it.
        const std::string text = "lands-or-not " + std::to_string(n++);
        StdoutCapture capture;
        LogWriter::WriteInfor(text);
        const bool landed = !capture.take().empty() || logHasLine(sdkLines(), {text});
        EXPECT_EQ(LogWriter::WritesInfo(), landed);
    }
    // The loop leaves the SDK at the last case's level; going back to the suite's own level keeps
    // later tests independent of the table.
    manager()->init(s_dir->path().c_str(), 7);
}

TEST_F(LogWriterTest, noConsoleEchoUnlessAsked)
{
    StdoutCapture capture;
    LogWriter::WriteWarning("quiet warning");
    EXPECT_EQ(capture.take(), "");
    EXPECT_TRUE(logHasLine(sdkLines(), {"[WARN] - quiet warning"}));
}

TEST_F(LogWriterTest, percentSignsReachSdkUnchanged)
{
    // The text must travel as data. Used as a printf format, %s and %n would reach for arguments
    // that were not passed.
    LogWriter::WriteError("100% done %s %d %n");
    EXPECT_TRUE(logHasLine(sdkLines(), {"[ERROR] - 100% done %s %d %n"}));
}

// Even with the echo switched on, the printf-style functions write to the SDK log alone.
TEST_F(LogWriterTest, printfFunctionsUseTheirLevelsAndNeverEcho)
{
    writer.SetPrintConsole(true);
    StdoutCapture capture;
    LogWriter::WriteWarnV("warn %s", "v");
    LogWriter::WriteErrorV("error %03d", 7);
    EXPECT_EQ(capture.take(), "");
    EXPECT_TRUE(logHasLine(sdkLines(), {"[WARN] - warn v"}));
    EXPECT_TRUE(logHasLine(sdkLines(), {"[ERROR] - error 007"}));
}

TEST_F(LogWriterTest, concurrentLinesStayWhole)
{
    writer.SetPrintConsole(true);
    StdoutCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                LogWriter::WriteInfor("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    }
    // All threads must have ended before the capture is taken, or lines could be missing from the
    // count.
    for (auto& thread : threads)
        thread.join();
    const std::string out = capture.take();
    size_t lines = 0;
    // Finds the start of each line, requires its closing blank line and allows no newline in
    // between, then searches on from that end. A line broken up by another thread would fail there
    // or lose its prefix and lower the count below 4 * 50 = 200.
    for (size_t pos = 0; (pos = out.find("01:02:03.045 INFOR thread ", pos)) != std::string::npos; ++lines) {
        const size_t end = out.find("\n\n", pos);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(out.substr(pos, end - pos).find('\n'), std::string::npos);
        pos = end;
    }
    EXPECT_EQ(lines, 200u);
}

} // namespace

} // namespace log_writer_test
