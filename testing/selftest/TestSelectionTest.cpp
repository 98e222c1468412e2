/*
 * Tests how a program made of many test files runs only the tests of the file whose name it was
 * started under. The filter arithmetic is checked directly through narrowFilter. The rest starts
 * this same program again, through a symbolic link in a temporary directory or under its own path,
 * and looks at its exit status and output. A marker printed by an environment of this file shows
 * whether that environment was set up in the child run.
 */
#include "testing/TempDir.h"
#include "testing/TestSelection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace ovtest;

namespace {

// Says on stdout when it is set up, so that a run of the program shows it.
class MarkerEnvironment : public ::testing::Environment {
public:
    void SetUp() override { std::printf("selection-marker-set-up\n"); }
};

::testing::Environment* const marker = addEnvironment(new MarkerEnvironment);

// names are the tests of the file, and narrowed is the filter that must result from applying
// filter to them.
struct FilterCase {
    const char* name;
    std::string filter;
    std::vector<std::string> names;
    std::string narrowed;
};

class NarrowFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(NarrowFilterTest, keepsTheFileTestsTheFilterSelects)
{
    EXPECT_EQ(narrowFilter(GetParam().filter, GetParam().names), GetParam().narrowed);
}

const std::vector<std::string> kFile = {"A.one", "A.two", "B.one", "P/C.x/0", "P/C.x/1"};

// A result lists the selected tests by full name, joined with colons. When none is left it is
// "-*", which excludes everything. In "A.*:B.*-*.two" the part after the dash is negative: A.one,
// A.two and B.one match the first part, and A.two is dropped again.
INSTANTIATE_TEST_SUITE_P(
    Filters, NarrowFilterTest,
    ::testing::Values(FilterCase{"everything", "*", kFile, "A.one:A.two:B.one:P/C.x/0:P/C.x/1"},
                      FilterCase{"onlyNegative", "-A.two:P/*", kFile, "A.one:B.one"},
                      FilterCase{"suiteGlob", "A.*", kFile, "A.one:A.two"},
                      FilterCase{"questionMark", "?.one", kFile, "A.one:B.one"},
                      FilterCase{"middleStar", "P/*/1", kFile, "P/C.x/1"},
                      FilterCase{"positiveAndNegative", "A.*:B.*-*.two", kFile, "A.one:B.one"},
                      FilterCase{"otherFileOnly", "Z.*", kFile, "-*"},
                      FilterCase{"emptyFile", "*", {}, "-*"},
                      FilterCase{"exactNameNotPrefix", "A.on", kFile, "-*"}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

struct ProgramRun {
    // Stays -1 when the program could not be started or did not exit normally, for instance when a
    // signal ended it.
    int status = -1;
    std::string output;
};

// Runs this program under the name <invoked> (a link to it, or itself).
ProgramRun runAs(const TempDir& dir, const std::string& invoked, const std::string& arguments)
{
    std::string path = programPath();
    if (!invoked.empty()) {
        path = dir.file(invoked);
        ::unlink(path.c_str());
        // symlink fails on a path that exists, hence the unlink before it.
        EXPECT_EQ(::symlink(programPath().c_str(), path.c_str()), 0);
    }
    ProgramRun run;
    // The quotes keep the path one word for the shell, and 2>&1 brings error messages into the
    // same output.
    FILE* pipe = ::popen(("'" + path + "' " + arguments + " 2>&1").c_str(), "r");
    if (!pipe)
        return run;
    char buf[4096];
    size_t n;
    // Reads to the end of the output before pclose, so the child is never cut off while it still
    // writes.
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        run.output.append(buf, n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool lists(const ProgramRun& run, const std::string& suite)
{
    // A suite is listed as its name and a dot on a line of its own. The newline in front keeps
    // "ProgramListTest" from matching the end of "Links/ProgramListTest."; the second test covers
    // a suite on the very first line, which has no newline before it.
    return run.output.find("\n" + suite + ".\n") != std::string::npos ||
           run.output.rfind(suite + ".\n", 0) == 0;
}

// listed holds suites that must appear in the output, left those that must not.
struct ListCase {
    const char* name;
    std::string invoked; // empty: the program under its own name
    std::vector<std::string> listed;
    std::vector<std::string> left;
};

class ProgramListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ProgramListTest, listsTheTestsOfTheFileItWasStartedFor)
{
    TempDir dir;
    const ProgramRun run = runAs(dir, GetParam().invoked, "--gtest_list_tests");
    EXPECT_EQ(run.status, 0) << run.output;
    for (const std::string& suite : GetParam().listed)
        EXPECT_TRUE(lists(run, suite)) << suite << "\n" << run.output;
    for (const std::string& suite : GetParam().left)
        EXPECT_FALSE(lists(run, suite)) << suite << "\n" << run.output;
}

// Both links are checked in both directions, while the program under its own name must list the
// suites of both files.
INSTANTIATE_TEST_SUITE_P(
    Links, ProgramListTest,
    ::testing::Values(ListCase{"otherFile", "TestSupportTest", {"TestSupportTest"},
                               {"TestSelectionTest", "Filters/NarrowFilterTest", "Links/ProgramListTest"}},
                      ListCase{"thisFile", "TestSelectionTest",
                               {"TestSelectionTest", "Filters/NarrowFilterTest", "Links/ProgramListTest"},
                               {"TestSupportTest"}},
                      ListCase{"programItself", "", {"TestSupportTest", "TestSelectionTest"}, {}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

TEST(TestSelectionTest, filterNarrowsWithinTheFile)
{
    TempDir dir;
    // The filter also asks for the suite TestSelectionTest, but the link stands for the other
    // file, so just the one tempDir test may run.
    const ProgramRun run = runAs(dir, "TestSupportTest", "--gtest_filter=*.tempDir*:TestSelectionTest.*");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("TestSupportTest.tempDirIsRemovedWithItsFiles"), std::string::npos);
}

TEST(TestSelectionTest, environmentIsSetUpOnlyWhereItsFileRuns)
{
    TempDir dir;
    const ProgramRun other = runAs(dir, "TestSupportTest", "--gtest_filter=*.stdoutCapture*");
    EXPECT_EQ(other.status, 0) << other.output;
    EXPECT_EQ(other.output.find("selection-marker-set-up"), std::string::npos) << other.output;

    // Selects a single case that only calls narrowFilter, so the child does not start further
    // copies of the program.
    const ProgramRun own = runAs(dir, "TestSelectionTest", "--gtest_filter=Filters/NarrowFilterTest.*/everything");
    EXPECT_EQ(own.status, 0) << own.output;
    EXPECT_NE(own.output.find("selection-marker-set-up"), std::string::npos) << own.output;
}

TEST(TestSelectionTest, linkNamedAfterNoFileOfTheProgramFails)
{
    TempDir dir;
    // Started without a filter: a name that fits no file has to end in an error, not in a run of
    // zero tests that passes.
    const ProgramRun run = runAs(dir, "NoSuchFileTest", "");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("holds no test of the file NoSuchFileTest"), std::string::npos) << run.output;
}

} // namespace
