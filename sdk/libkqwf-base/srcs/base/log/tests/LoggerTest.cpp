/*
 * Checks the lines an appender writes and the process-wide registry that decides which appender a
 * name gets. The format and level tests build a private ConsoleAppender, log into a StdoutCapture
 * and compare the text taken from it, so they leave the registry alone. The registry tests install
 * rolling files in a temporary folder, log through fresh or held pointers and read the files back
 * from disk. Those tests share the registry's state, so they put a console root back at the end,
 * and the first test needs to run before anything has been installed.
 */
#include "base/log/console_appender.h"
#include "base/log/logger.h"

#include "testing/LogReader.h"
#include "testing/StdoutCapture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dirent.h>
#include <map>
#include <regex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace logger_test {
namespace {

using kqwf::log::ConsoleAppender;
using ovtest::StdoutCapture;

// Matches a stamp down to the millisecond. The console line test and allLines() both build on it,
// so a change to the stamp's form has to be made here once.
const char* const kStamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})";

// Runs first: the registry is process-wide.
TEST(LoggerTest, rootIsConsoleForEveryNameBeforeSetUp)
{
    kqwf::log::ILogAppender* root = kqwf::log::root_logger();
    // Stops the test on null, since the next check dereferences the pointer.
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
    // The pattern is anchored at both ends, so extra output fails too. The header carries the
    // kernel thread id, which can be compared exactly because the test logs from its own thread.
    const std::string expected = std::string("^") + kStamp + "\\[" + std::to_string(gettid())
                                 + "\\]\\[DEBUG\\] - hello 5 there\r\n$";
    EXPECT_TRUE(std::regex_match(text, std::regex(expected))) << text;
}

// One message of the given level sent to an output with the given threshold, and whether it should
// appear.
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

// The cases sit on both sides of each border: a level is written from 1 up to the threshold, and a
// threshold above 8 counts as 8. With threshold 12, level 8 is therefore written and level 9
// dropped. The names become part of the test names, so they have to be unique and free of spaces
// and punctuation.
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
    // The index is the level. Entry 0 only fills its slot, as level 0 is not written.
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
    // The tag starts at the level and runs to the line end, so the file part has to match exactly:
    // a folder left in front of it would break the match.
    const std::string tag = std::string("[DEBUG][61>Conn::open>") + GetParam().shown + "] - x\r\n";
    EXPECT_NE(text.find(tag), std::string::npos) << text;
}

// Either kind of slash separates, and the last one counts, so "a/b\c.cpp" shows "c.cpp". A path
// that ends in a separator would leave an empty name, so it is shown whole.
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
    // Far longer than the header can hold, so the location has to be cut while the message behind
    // it stays intact.
    const std::string function(2000, 'f');
    StdoutCapture capture;
    out.log_src(6, 1, function.c_str(), "file.cpp", "tail");
    const std::string text = capture.take();
    const size_t dash = text.find(" - tail\r\n");
    ASSERT_NE(dash, std::string::npos) << text.substr(0, 100);
    // The index of " - tail" is the length of the header in front of it: 511 characters are kept,
    // however long the function name is.
    EXPECT_EQ(dash, 511u);
}

TEST(LoggerTest, vaListVariantFormats)
{
    ConsoleAppender out(8);
    StdoutCapture capture;
    // A C-style variadic lambda is the shortest way to get a real va_list. It has to be started
    // from the last named parameter and ended before the lambda returns.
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
    // The search begins at the ">" in front of the file name, so the line number and function stay
    // open and edits to this test don't break it. It needs a root that prints to stdout and
    // accepts INFO.
    EXPECT_NE(text.find(">LoggerTest.cpp] - started 1\r\n"), std::string::npos) << text;
}

TEST(LoggerTest, registryRoutesNamesOnceRootIsFile)
{
    ovtest::TempDir dir;
    // The root has to be a file before names matter: under a console root every lookup here yields
    // the root.
    kqwf::log::set_root_rolling(8, dir.file("root.log"), 1 << 20, 3);
    kqwf::log::add_rolling_logger("ft", 6, dir.file("ft.log"), 1 << 20, 3);
    kqwf::log::ILogAppender* root = kqwf::log::root_logger();
    EXPECT_TRUE(root->is_file());
    kqwf::log::ILogAppender* ft = kqwf::log::get_logger("ft");
    EXPECT_NE(ft, root);
    // A name that no case gives an output of its own.
    EXPECT_EQ(kqwf::log::get_logger("common"), root);
    // Names are matched with their case, so "FT" is an unknown name and falls back to the root.
    EXPECT_EQ(kqwf::log::get_logger("FT"), root);

    ft->log(6, "to ft");
    kqwf::log::get_logger("common")->log(6, "to root");
    // The files are read while their appenders are still open, which works because a line goes
    // straight to the descriptor and doesn't wait in a stdio buffer.
    EXPECT_TRUE(ovtest::logHasLine(ovtest::readLogLines(dir.file("ft.log")), {"[INFO] - to ft"}));
    EXPECT_TRUE(ovtest::logHasLine(ovtest::readLogLines(dir.file("root.log")), {"[INFO] - to root"}));

    // Adding a name again replaces its output; a new lookup is needed to reach the new one.
    kqwf::log::add_rolling_logger("ft", 6, dir.file("ft2.log"), 1 << 20, 3);
    kqwf::log::get_logger("ft")->log(6, "replaced");
    EXPECT_TRUE(ovtest::logHasLine(ovtest::readLogLines(dir.file("ft2.log")), {"replaced"}));

    kqwf::log::set_root_console(8);
    EXPECT_EQ(kqwf::log::get_logger("ft"), kqwf::log::root_logger());
    EXPECT_FALSE(kqwf::log::root_logger()->is_file());
}

TEST(LoggerTest, acceptsAsTheOutputThatGetLoggerFinds)
{
    ovtest::TempDir dir;
    kqwf::log::set_root_console(5);
    EXPECT_TRUE(kqwf::log::accepts("ft", 5)); // the console root, whatever the name
    EXPECT_FALSE(kqwf::log::accepts("ft", 6));

    // The two thresholds differ so that a result tells which output was asked: level 6 passes for
    // "ft" (limit 6) but not for "FT", which falls to the root (limit 4).
    kqwf::log::set_root_rolling(4, dir.file("root.log"), 1 << 20, 3);
    kqwf::log::add_rolling_logger("ft", 6, dir.file("ft.log"), 1 << 20, 3);
    struct Case {
        const char* name;
        int level;
        bool accepted;
    };
    for (const Case& c : {Case{"ft", 6, true}, Case{"ft", 7, false}, Case{"ft", 0, false}, Case{"ft", 1, true},
                          Case{"other", 4, true}, Case{"other", 5, false}, Case{"FT", 6, false}}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.level));
        EXPECT_EQ(kqwf::log::accepts(c.name, c.level), c.accepted);
        // Logs for real after asking, so the answer of accepts() is held against what reaches a
        // file.
        kqwf::log::get_logger(c.name)->log(c.level, "probe %s %d", c.name, c.level);
        // Name and level make the text unique per case, so a line left by an earlier case can't be
        // taken for this one.
        const std::string line = "probe " + std::string(c.name) + " " + std::to_string(c.level);
        const bool written = ovtest::logHasLine(ovtest::readLogLines(dir.file("ft.log")), {line}) ||
                             ovtest::logHasLine(ovtest::readLogLines(dir.file("root.log")), {line});
        EXPECT_EQ(written, c.accepted);
    }
    kqwf::log::set_root_console(8);
}

TEST(LoggerTest, replacedOutputStaysUsableAndClosesItsFile)
{
    ovtest::TempDir dir;
    kqwf::log::set_root_rolling(8, dir.file("root.log"), 1 << 20, 3);
    kqwf::log::add_rolling_logger("ft", 6, dir.file("ft.log"), 1 << 20, 3);
    kqwf::log::ILogAppender* held = kqwf::log::get_logger("ft");
    held->log(6, "first");

    kqwf::log::add_rolling_logger("ft", 6, dir.file("ft2.log"), 1 << 20, 3);
    // Uses the pointer after its output was replaced, so the old object has to stay alive. The
    // message itself is dropped: both files are checked below to hold exactly one line.
    held->log(6, "late");
    kqwf::log::get_logger("ft")->log(6, "current");

    const auto old = ovtest::readLogLines(dir.file("ft.log"));
    ASSERT_EQ(old.size(), 1u);
    EXPECT_NE(old[0].find("first"), std::string::npos);
    const auto current = ovtest::readLogLines(dir.file("ft2.log"));
    ASSERT_EQ(current.size(), 1u);
    EXPECT_NE(current[0].find("current"), std::string::npos);
    kqwf::log::set_root_console(8);
}

// Every line of every file in folder; fails on a line that is not whole.
std::vector<std::string> allLines(const std::string& folder)
{
    // The optional group covers both calls of the writers: log() gives no source part, log_src()
    // gives "[1>f>x.cpp]". Two lines mixed together by racing threads would not match as a whole.
    const std::regex whole(std::string(kStamp) + R"(\[\d+\]\[INFO\](\[1>f>x\.cpp\])? - w\d+ n\d+)");
    std::vector<std::string> out;
    DIR* dir = opendir(folder.c_str());
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        for (const std::string& line : ovtest::readLogLines(folder + "/" + e->d_name)) {
            EXPECT_TRUE(std::regex_match(line, whole)) << e->d_name << ": " << line;
            out.push_back(line);
        }
    }
    closedir(dir);
    return out;
}

// Lines through an output that was replaced meanwhile may be dropped; lines
// written after the last replacement through fresh lookups must all land.
TEST(LoggerTest, logsFromManyThreadsWhileOutputsAreReplaced)
{
    constexpr int kWriters = 4;
    constexpr int kTail = 100;
    ovtest::TempDir dir;
    kqwf::log::set_root_console(kqwf::log::LV_ERROR);  // drops the INFO lines below
    std::atomic<bool> replacing{true};
    // Each writer stores only its own element and the main thread reads them after the joins, so
    // no lock is needed.
    std::vector<int> tailStart(kWriters);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([w, &replacing, &tailStart] {
            const char* const names[] = {"ft", "sqlite", "common"};
            // Sends one message twice, through a named output and through the root. The names
            // rotate with n: 3 goes to "ft", 4 to "sqlite", 5 to "common", which has no output of
            // its own.
            auto write = [w, &names](int n) {
                kqwf::log::get_logger(names[n % 3])->log(6, "w%d n%d", w, n);
                kqwf::log::root_logger()->log_src(6, 1, "f", "x.cpp", "w%d n%d", w, n);
            };
            int n = 0;
            for (; replacing; ++n)
                write(n);
            // Seeing the flag cleared means the last replacement is done, so messages from here on
            // have to land. A writer that stops at n = 250 has the tail 250 to 349.
            tailStart[w] = n;
            for (const int end = n + kTail; n < end; ++n)
                write(n);
        });
    }
    // Rounds 4, 14 and 24 end with a console root that drops INFO lines. Round 29, the last,
    // leaves file outputs in place, which the tail depends on. Each round uses new file names.
    for (int round = 0; round < 30; ++round) {
        const std::string k = std::to_string(round);
        kqwf::log::set_root_rolling(8, dir.file("root" + k + ".log"), 1 << 20, 3);
        kqwf::log::add_rolling_logger("ft", 8, dir.file("ft" + k + ".log"), 1 << 20, 3);
        kqwf::log::add_rolling_logger("sqlite", 8, dir.file("sqlite" + k + ".log"), 1 << 20, 3);
        if (round % 10 == 4)
            kqwf::log::set_root_console(kqwf::log::LV_ERROR);
        std::this_thread::yield();
    }
    replacing = false;
    for (std::thread& t : writers)
        t.join();

    // Each tail message once through the named (or root) output, once through the root.
    std::map<std::string, int> seen;
    // Cuts off the header and counts by the text alone, such as "w2 n17", since the two copies of
    // a message have different headers.
    for (const std::string& line : allLines(dir.path()))
        ++seen[line.substr(line.find(" - ") + 3)];
    // Counts tail messages not seen exactly twice, so a line written too often fails as well as a
    // lost one.
    int missing = 0;
    for (int w = 0; w < kWriters; ++w)
        for (int n = tailStart[w]; n < tailStart[w] + kTail; ++n)
            missing += seen["w" + std::to_string(w) + " n" + std::to_string(n)] == 2 ? 0 : 1;
    EXPECT_EQ(missing, 0);
    kqwf::log::set_root_console(8);
}

}  // namespace

} // namespace logger_test
