/*
 * Drives a RollingFileAppender with log calls on a file in a temporary folder, then judges it by
 * what the folder and files hold. The size is checked on the first message and then every
 * kCheckInterval messages, so many tests fill the file with 200 bytes, set a limit of 100 and need
 * a single message to force a switch. Tests of other behaviour use a limit too large to be
 * reached. A FileSizeLimit, active until its scope ends, plays the full disk, and the first
 * message after that scope brings out the waiting lines.
 */
#include "base/log/rolling_file_appender.h"

#include "base/clock/clock.h"
#include "base/filesystem/operations.h"

#include "testing/FileSizeLimit.h"
#include "testing/LogReader.h"
#include "testing/StdoutCapture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <regex>
#include <unistd.h>

namespace rolling_file_appender_test {
namespace {

using kqwf::log::RollingFileAppender;
using ovtest::readFile;
using ovtest::writeFile;

// The framework builds a new fixture for each test, so the counts of copies start from a folder of
// the test's own.
class RollingFileAppenderTest : public ::testing::Test {
protected:
    std::string logFile() const { return m_dir.file("ft.log"); }

    // Names in the folder, sorted.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        DIR* dir = opendir(m_dir.path().c_str());
        while (const dirent* e = readdir(dir)) {
            if (e->d_name[0] != '.')
                out.push_back(e->d_name);
        }
        closedir(dir);
        std::sort(out.begin(), out.end());
        return out;
    }

    // Picks the copies that carry a complete stamp. The stamp runs from year down to millisecond
    // and names() is sorted, so the oldest copy comes first.
    std::vector<std::string> rolledNames() const
    {
        std::vector<std::string> out;
        for (const std::string& n : names()) {
            if (std::regex_match(n, std::regex(R"(ft\.log-\d{4}-\d\d-\d\d \d{6}\.\d{3})")))
                out.push_back(n);
        }
        return out;
    }

    // The stamp a copy switched out at ms would carry.
    static std::string stampAt(uint64_t ms)
    {
        char text[64];
        // The last three arguments have to equal those in switch_file(); otherwise
        // failedRenameKeepsActiveFile would occupy names that no switch asks for.
        kqwf::format_time(static_cast<int64_t>(ms), text, sizeof(text), 1, 15, false);
        return text;
    }

    // True while this process holds a descriptor on path.
    static bool isOpen(const std::string& path)
    {
        // Resolves symbolic links, because the entries under /proc/self/fd show the resolved path.
        // A file that doesn't exist gives null and counts as not open.
        char* real = realpath(path.c_str(), nullptr);
        if (!real)
            return false;
        const std::string target(real);
        std::free(real);
        bool found = false;
        DIR* dir = opendir("/proc/self/fd");
        while (const dirent* e = readdir(dir)) {
            char link[4096];
            const std::string fd = std::string("/proc/self/fd/") + e->d_name;
            // readlink() adds no terminating zero, so the text is built from the returned length.
            // Entries that are not links, "." and "..", return -1 and are passed over.
            const ssize_t n = readlink(fd.c_str(), link, sizeof(link) - 1);
            found = found || (n > 0 && target == std::string(link, static_cast<size_t>(n)));
        }
        closedir(dir);
        return found;
    }

    ovtest::TempDir m_dir;
};

TEST_F(RollingFileAppenderTest, writesFormattedLinesOnlyToFile)
{
    RollingFileAppender out(8, logFile(), 1 << 20, 3);
    EXPECT_TRUE(out.is_file());
    // Constructing the appender opens nothing; the file appears with the first message.
    EXPECT_FALSE(ovtest::fileExists(logFile()));
    ovtest::StdoutCapture capture;
    out.log(6, "first %d", 1);
    out.log_fn(3, 9, "fn", "second");
    EXPECT_EQ(capture.take(), "");
    const std::string text = readFile(logFile());
    const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\[\d+\])";
    EXPECT_TRUE(std::regex_match(text, std::regex(stamp + R"(\[INFO\] - first 1\r\n)" + stamp
                                                  + R"(\[ERROR\]\[9>fn\] - second\r\n)"))) << text;
}

TEST_F(RollingFileAppenderTest, appendsToExistingFile)
{
    writeFile(logFile(), "old\r\n");
    RollingFileAppender out(8, logFile(), 1 << 20, 3);
    // The file holds 5 bytes, far below the limit, so the size check lets it stay and the new line
    // goes behind the old one.
    out.log(6, "new");
    const auto lines = ovtest::readLogLines(logFile());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "old");
}

TEST_F(RollingFileAppenderTest, switchesFullFileOnFirstMessage)
{
    writeFile(logFile(), std::string(200, 'x'));
    RollingFileAppender out(8, logFile(), 100, 3);
    // Message count 0 is a multiple of the interval, so the size is checked at once: 200 >= 100
    // renames the file, and the line then opens a new one.
    out.log(6, "fresh");
    const auto rolled = rolledNames();
    ASSERT_EQ(rolled.size(), 1u);
    EXPECT_EQ(readFile(m_dir.file(rolled[0])), std::string(200, 'x'));
    const auto lines = ovtest::readLogLines(logFile());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("fresh"), std::string::npos);
}

TEST_F(RollingFileAppenderTest, checksSizeOnlyEveryTenThousandMessages)
{
    RollingFileAppender out(8, logFile(), 100, 3);
    // Message 0 is checked while no file exists yet. Messages 1 to 9999 pass unchecked, though the
    // file outgrows 100 bytes after a few lines.
    for (uint32_t i = 0; i < RollingFileAppender::kCheckInterval; ++i)
        out.log(6, "line %u", i);
    EXPECT_TRUE(rolledNames().empty());
    EXPECT_EQ(ovtest::readLogLines(logFile()).size(), RollingFileAppender::kCheckInterval);
    // The count is now 10000, a multiple of the interval, so this message switches the file before
    // it is written and ends up alone in the new one.
    out.log(6, "switch");
    EXPECT_EQ(rolledNames().size(), 1u);
    EXPECT_EQ(ovtest::readLogLines(logFile()).size(), 1u);
}

TEST_F(RollingFileAppenderTest, droppedMessagesDoNotCount)
{
    writeFile(logFile(), std::string(200, 'x'));
    RollingFileAppender out(6, logFile(), 100, 3);
    // Level 7 is above the threshold and level 0 is below the range, so neither reaches the size
    // check or the count. Had they been counted, "kept" would be message 2 and go unchecked,
    // leaving the full file in place.
    out.log(7, "dropped");
    out.log(0, "dropped");
    EXPECT_EQ(readFile(logFile()), std::string(200, 'x'));
    out.log(6, "kept");
    EXPECT_EQ(rolledNames().size(), 1u);
}

TEST_F(RollingFileAppenderTest, keepsNewestCopiesAfterRepeatedSwitches)
{
    for (int round = 0; round < 3; ++round) {
        writeFile(logFile(), std::string(200, 'a' + round));
        // Waits for the next millisecond, as two switches within one would ask for the same copy
        // name.
        const uint64_t start = kqwf::tick_count_ms();
        while (kqwf::tick_count_ms() == start) {
        }  // distinct stamp per switch
        // A new appender starts its count at 0, so one message per round is enough to switch. The
        // third switch makes three copies, and the limit of 2 removes the one filled with 'a'.
        RollingFileAppender out(8, logFile(), 100, 2);
        out.log(6, "round %d", round);
    }
    const auto rolled = rolledNames();
    ASSERT_EQ(rolled.size(), 2u);
    EXPECT_EQ(readFile(m_dir.file(rolled[0])), std::string(200, 'b'));
    EXPECT_EQ(readFile(m_dir.file(rolled[1])), std::string(200, 'c'));
    EXPECT_TRUE(ovtest::fileExists(logFile()));
}

TEST_F(RollingFileAppenderTest, retentionTouchesOnlyStampedCopies)
{
    // None of these is a copy: two lack the "ft.log-" prefix, "old" is no stamp, and the last
    // stamp has one digit too many, 22 characters where 21 are required.
    for (const char* other : {"ft.log.bak", "ft.log-old", "ft.log-2020-01-01 000000.0001", "ft.logx"})
        writeFile(m_dir.file(other), "keep");
    writeFile(m_dir.file("ft.log-2020-01-01 000000.001"), "oldest");
    writeFile(m_dir.file("ft.log-2020-01-02 000000.001"), "older");
    writeFile(logFile(), std::string(200, 'x'));
    // The switch adds a third stamped copy with today's date. Keeping one removes both from 2020,
    // which sort before it.
    RollingFileAppender out(8, logFile(), 100, 1);
    out.log(6, "fresh");
    const auto rolled = rolledNames();
    ASSERT_EQ(rolled.size(), 1u);
    EXPECT_EQ(readFile(m_dir.file(rolled[0])), std::string(200, 'x'));
    for (const char* other : {"ft.log.bak", "ft.log-old", "ft.log-2020-01-01 000000.0001", "ft.logx"})
        EXPECT_EQ(readFile(m_dir.file(other)), "keep") << other;
}

TEST_F(RollingFileAppenderTest, failedRenameKeepsActiveFile)
{
    // Occupy every name a switch in the next seconds could take, however long
    // making them takes on a loaded machine.
    for (uint64_t ms = kqwf::tick_count_ms(); ms < kqwf::tick_count_ms() + 3000; ++ms) {
        const int fd = ::open((logFile() + "-" + stampAt(ms)).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    writeFile(logFile(), std::string(200, 'x'));
    // With 0 copies to keep, the clean-up after the failed rename deletes all the stamped files
    // made above, yet has to leave ft.log alone.
    RollingFileAppender out(8, logFile(), 100, 0);
    out.log(6, "after");
    EXPECT_TRUE(rolledNames().empty());
    const std::string text = readFile(logFile());
    // The old content still leads the file, so it was neither renamed nor cut, and the new line
    // was appended to it.
    EXPECT_EQ(text.substr(0, 200), std::string(200, 'x'));
    EXPECT_NE(text.find("after"), std::string::npos);
}

TEST_F(RollingFileAppenderTest, unopenableFileMovesBesideProgram)
{
    // A regular file used as a folder makes the open fail whatever rights the test runs with.
    writeFile(m_dir.file("blocker"), "x");
    // The fallback lies outside the temporary folder, so the process id keeps runs at the same
    // time from sharing one file.
    const std::string name = "fallback-" + std::to_string(getpid()) + ".log";
    const std::string bad = m_dir.file("blocker/" + name);
    kqwf::filesystem::path fallback = kqwf::filesystem::executable_path().parent_path();
    fallback /= "log";
    fallback /= name;

    RollingFileAppender out(8, bad, 1 << 20, 3);
    ovtest::StdoutCapture capture;
    out.log(6, "lost");
    EXPECT_EQ(capture.take(), "fopen " + bad + " failed ==> change to " + fallback.string() + " \r\n");
    EXPECT_EQ(out.file_path().string(), fallback.string());
    // The failed open only changes the path; the next message is the one that creates the file
    // there.
    EXPECT_FALSE(ovtest::fileExists(fallback.string()));

    out.log(6, "kept");
    const auto lines = ovtest::readLogLines(fallback.string());
    // Removed by hand, and before the checks, so that a failing one doesn't leave the file behind.
    kqwf::filesystem::remove(fallback);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("kept"), std::string::npos);
}

// The disk is full (the file may not grow) for a while: the lines written then
// reach the file once there is room again, whole and in order.
TEST_F(RollingFileAppenderTest, linesThatFindTheDiskFullAreWrittenOnceThereIsRoom)
{
    RollingFileAppender out(8, logFile(), 1 << 20, 3);
    out.log(6, "before");
    const size_t size = readFile(logFile()).size();
    {
        // Room for 10 bytes cuts the first line short: its start is in the file and its rest waits
        // at the front, with the other four lines behind it.
        ovtest::FileSizeLimit full(size + 10);
        for (int i = 0; i < 5; ++i)
            out.log(3, "not stored %d", i);
        EXPECT_EQ(readFile(logFile()).size(), size + 10);
    }
    out.log(6, "after");
    const auto lines = ovtest::readLogLines(logFile());
    // "before", the five waiting lines and "after". The rest of the cut line follows directly on
    // its first 10 bytes, so it counts as one line and not two.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_NE(lines[0].find("[INFO] - before"), std::string::npos);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NE(lines[1 + i].find("[ERROR] - not stored " + std::to_string(i)), std::string::npos)
            << lines[1 + i];
    }
    EXPECT_NE(lines[6].find("[INFO] - after"), std::string::npos);
}

// The file takes no more (nothing of the first waiting line, or a part of it)
// while more than the limit waits.
struct LostCase {
    const char* name;
    size_t room;  // bytes the file still takes
};

// Joins the fixture's helpers with a parameter, which the plain fixture doesn't take.
class RollingFileAppenderLostTest : public RollingFileAppenderTest,
                                    public ::testing::WithParamInterface<LostCase> {};

TEST_P(RollingFileAppenderLostTest, waitingLinesBeyondTheLimitAreCountedAsLost)
{
    // 64 MiB is far above what is written here, so the size checks at messages 10000 and 20000
    // don't switch the file.
    RollingFileAppender out(8, logFile(), 64u << 20, 3);
    out.log(6, "before");
    const size_t size = readFile(logFile()).size();
    const std::string filler(100, 'f');
    size_t sent = 0;
    {
        ovtest::FileSizeLimit full(size + GetParam().room);
        // Counts the filler alone: 2 MiB in steps of 100 bytes makes 20972 messages. With headers
        // they take even more, so well over half have to be dropped.
        for (size_t bytes = 0; bytes < 2 * RollingFileAppender::kBacklogLimit; bytes += filler.size())
            out.log(6, "%zu %s", sent++, filler.c_str());
    }
    out.log(6, "after");
    const auto lines = ovtest::readLogLines(logFile());
    ASSERT_GT(lines.size(), 4u);
    // A line begun in the file is finished first, whole.
    const size_t begun = GetParam().room > 0 ? 1 : 0;
    if (begun) {
        EXPECT_NE(lines[1].find("[INFO] - 0 " + filler), std::string::npos) << lines[1];
        // The line ends right after its filler, so the note about lost lines was not written into
        // the middle of it.
        EXPECT_EQ(lines[1].size(), lines[1].find(filler) + filler.size()) << lines[1];
    }
    const std::string& note = lines[1 + begun];
    EXPECT_NE(note.find(" log lines lost while the log file could not be written"), std::string::npos) << note;
    // Reads the number that follows " - " in the note. The file then has to hold "before", the
    // note, "after" and the sent lines that were not lost: with 13000 lost, 3 + 20972 - 13000 =
    // 7975 lines.
    const size_t lost = std::stoul(note.substr(note.find(" - ") + 3));
    // The newest waiting lines are kept, then the one written with room.
    EXPECT_EQ(lines.size(), 3 + sent - lost);
    // The oldest lines go first. With no room, messages 0 to lost - 1 are dropped and number lost
    // is the first kept; a begun message 0 stays, which moves the dropped range up by one.
    EXPECT_NE(lines[2 + begun].find("- " + std::to_string(begun + lost) + " "), std::string::npos)
        << lines[2 + begun];
    EXPECT_NE(lines[lines.size() - 2].find("- " + std::to_string(sent - 1) + " "), std::string::npos);
    EXPECT_NE(lines.back().find("after"), std::string::npos);
}

// 10 bytes end inside the stamp of the first waiting line, so that line is begun; with 0 bytes
// nothing is begun and it may be dropped like the others.
INSTANTIATE_TEST_SUITE_P(Full, RollingFileAppenderLostTest,
                         ::testing::Values(LostCase{"noRoom", 0}, LostCase{"roomForPartOfALine", 10}),
                         [](const ::testing::TestParamInfo<LostCase>& info) { return std::string(info.param.name); });

TEST_F(RollingFileAppenderTest, retireClosesFileAndDropsLaterMessages)
{
    RollingFileAppender out(8, logFile(), 1 << 20, 3);
    out.log(6, "before");
    // Shows that isOpen() does find the descriptor, which gives the negative checks below their
    // meaning.
    EXPECT_TRUE(isOpen(logFile()));
    out.retire();
    EXPECT_FALSE(isOpen(logFile()));
    out.log(6, "after");
    out.log_src(3, 1, "fn", "file.cpp", "after");
    EXPECT_FALSE(isOpen(logFile()));
    const auto lines = ovtest::readLogLines(logFile());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("before"), std::string::npos);
}

TEST_F(RollingFileAppenderTest, retiredOutputOpensNothing)
{
    RollingFileAppender out(8, logFile(), 1 << 20, 3);
    // Retires before any message, with no file open and nothing waiting, so there is nothing to
    // write and no reason to create the file.
    out.retire();
    ovtest::StdoutCapture capture;
    out.log(6, "late");
    // A failed open would print to stdout, so empty output also shows that no open was tried and
    // failed.
    EXPECT_EQ(capture.take(), "");
    EXPECT_FALSE(ovtest::fileExists(logFile()));
}

}  // namespace

} // namespace rolling_file_appender_test
