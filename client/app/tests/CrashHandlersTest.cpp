/*
 * Checks what is left behind and started when the database reports an error or the process
 * crashes. A script in a temporary program folder takes the place of faultsend and logs its
 * arguments, which the tests wait for because it runs as a separate process. A database error ends
 * as a file in the home's Documents folder, a crash as a dump in TMPDIR, and both are handed to
 * the script. Crashes are raised in a forked child so that the test process survives. The fixture
 * redirects folders and environment before a test and resets the hook afterwards.
 */
#include "client/app/CrashHandlers.h"
#include "client/app/CrashHook.h"

#include "core/client/ProgramDir.h"
#include "testing/StdoutCapture.h"
#include "testing/TempDir.h"
#include "testing/gui/ArgLogScript.h"
#include "testing/gui/TestClock.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace crash_handlers_test {
namespace {

class CrashHandlersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        // Copied at once, because the setenv below may invalidate the pointer. An empty string
        // stands for an unset variable, which TearDown then unsets again.
        savedTmp = tmp ? tmp : "";
        SetProgramDir(program.path());
        ovtest::installArgLogScript(folder(), "faultsend");
        ::setenv("HOME", home.path().c_str(), 1);
        ::setenv("TMPDIR", dumps.path().c_str(), 1);
        ::mkdir(home.file("Documents").c_str(), 0755);
    }
    void TearDown() override
    {
        // Signal handlers belong to the whole process and would stay in force for the tests that
        // follow.
        CrashHook::instance().reset();
        SetProgramDir("");
        if (savedTmp.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", savedTmp.c_str(), 1);
    }
    QString folder() const { return QString::fromStdString(program.path()); }

    std::string savedTmp;
    ovtest::TempDir program;
    ovtest::TempDir home;
    ovtest::TempDir dumps;
};

TEST_F(CrashHandlersTest, databaseErrorIsWrittenToTheDocumentsFolderAndSent)
{
    ovtest::TestClock clock(1700000000123);
    // 23 characters, a NUL and "tail" make 28 bytes. The NUL shows that the report is written by
    // its length and not cut like a C string.
    const std::string report("disk image is malformed\0tail", 28);
    ovtest::StdoutCapture out;
    onSQLiteError(report.data(), static_cast<int>(report.size()));
    const std::string printed = out.take();

    // The name carries whole seconds: 1700000000123 ms becomes 1700000000.
    const std::string file = home.file("Documents/sqlite.error.1700000000");
    ASSERT_TRUE(ovtest::fileExists(file));
    EXPECT_EQ(report, ovtest::readFile(file));
    const QStringList expected{"-a", "1",     "-s",  "sqlite3 error handler(auto send)",
                               "-v", "2.7.2", "-f1", QString::fromStdString(file)};
    EXPECT_EQ(expected, ovtest::waitForArgLog(folder(), "faultsend", 10000));
    // The printed line puts quotes around the text and the path, while the script receives both
    // without them.
    EXPECT_EQ("SQLite3ErrorCallbackHandler --- -a 1 -s \"sqlite3 error handler(auto send)\" -v 2.7.2 -f1 \"" +
                  file + "\" \r\n",
              printed);
}

TEST_F(CrashHandlersTest, withoutADocumentsFolderTheReportIsDroppedAndNothingStarts)
{
    ::rmdir(home.file("Documents").c_str());
    ovtest::StdoutCapture out;
    onSQLiteError("report", 6);
    // Starting faultsend prints its command line, so empty output shows that nothing was started.
    EXPECT_EQ("", out.take());
    EXPECT_FALSE(ovtest::fileExists(home.file("Documents")));
}

struct CrashCase {
    const char* name;
    int signal;
    void (*crash)();
};

class CrashHandlersCrashTest : public CrashHandlersTest, public ::testing::WithParamInterface<CrashCase> {};

void writeThroughNull()
{
    // Both the pointer and its target are volatile, so the compiler can neither reason from the
    // null nor drop the write.
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

void abortNow()
{
    std::abort();
}

TEST_P(CrashHandlersCrashTest, crashWritesAReportAndStartsFaultsendWithItsId)
{
    // Installed before the fork, as the child inherits the handlers.
    installCrashHandlers();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        GetParam().crash();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    // The child must still die of the original signal after the report is written. Had the crash
    // function returned, the child would have ended with _exit(0) and failed here.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(GetParam().signal, WTERMSIG(status));

    const QStringList args = ovtest::waitForArgLog(folder(), "faultsend", 10000);
    ASSERT_EQ(4, args.size());
    EXPECT_EQ("-d", args[0]);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
                    .match(args[1])
                    .hasMatch())
        << args[1].toStdString();
    EXPECT_EQ("-v", args[2]);
    EXPECT_EQ("2.7.2", args[3]);
    // The id passed to faultsend is also the name of the dump file.
    const std::string report = ovtest::readFile(dumps.file(args[1].toStdString() + ".dmp"));
    EXPECT_NE(std::string::npos, report.find("version: 2.7.2\n"));
    EXPECT_NE(std::string::npos, report.find("signal: " + std::to_string(GetParam().signal) + "\n"));
    const size_t frames = report.find("backtrace:\n");
    ASSERT_NE(std::string::npos, frames);
    // 11 is the length of "backtrace:" with its line break, so a further line break proves that at
    // least one line follows.
    EXPECT_NE(std::string::npos, report.find('\n', frames + 11)) << "no frame written";
}

INSTANTIATE_TEST_SUITE_P(CrashHandlersTest, CrashHandlersCrashTest,
                         ::testing::Values(CrashCase{"segmentationFault", SIGSEGV, writeThroughNull},
                                           CrashCase{"abort", SIGABRT, abortNow}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CrashHandlersTest, resetGivesTheSignalsBack)
{
    installCrashHandlers();
    CrashHook::instance().reset();
    struct sigaction action {};
    ::sigaction(SIGSEGV, nullptr, &action);
    EXPECT_EQ(SIG_DFL, action.sa_handler);
}

TEST_F(CrashHandlersTest, noDumpFolderInstallsNothing)
{
    // An empty folder leaves the hook uninstalled, and SIGSEGV keeps its default action.
    CrashHook::instance().install("", &onCrashDumpWritten, nullptr);
    struct sigaction action {};
    ::sigaction(SIGSEGV, nullptr, &action);
    EXPECT_EQ(SIG_DFL, action.sa_handler);
}

} // namespace
} // namespace crash_handlers_test
