/*
 * Checks the desktop entries: how a program path is quoted for the Exec line, the exact text and
 * mode of a written file, and the place of autostart entries. The quoting cases run through one
 * parameterized test that compares the text directly, without writing a file.
 */
#include "setup/platform/DesktopEntry.h"

#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace desktop_entry_test {
namespace {

using namespace setup;

namespace {

struct ExecCase {
    const char* program;
    const char* exec;
};

class DesktopExecTest : public ::testing::TestWithParam<ExecCase> {};

TEST_P(DesktopExecTest, quotesTheProgramAsOneArgument)
{
    EXPECT_EQ(GetParam().exec, DesktopExecArgument(GetParam().program));
}

// A "$" gets two backslashes: one from the quoting of Exec arguments, doubled because string
// values in an entry have escapes of their own. In the same way one backslash becomes four. "%" is
// doubled because a single one starts a field code.
INSTANTIATE_TEST_SUITE_P(Programs, DesktopExecTest,
                         ::testing::Values(ExecCase{"/opt/Orvan/Orvan", R"("/opt/Orvan/Orvan")"},
                                           ExecCase{"/my apps/Orvan", R"("/my apps/Orvan")"},
                                           ExecCase{"/a/$(rm -rf ~)/Orvan", R"("/a/\\$(rm -rf ~)/Orvan")"},
                                           ExecCase{"/a/`id`\"/Orvan", R"("/a/\\`id\\`\\"/Orvan")"},
                                           ExecCase{"/a/100%/O\\n", R"("/a/100%%/O\\\\n")"}));

TEST(DesktopEntryTest, writesAnExecutableApplicationEntry)
{
    ovtest::TempDir dir;
    const std::string link = dir.file("Desktop/Orvan.desktop");
    ASSERT_TRUE(WriteDesktopEntry(link, "/opt/my apps/Orvan", "/opt/my apps"));
    EXPECT_EQ(
        "[Desktop Entry]\nType=Application\nName=Orvan\nExec=\"/opt/my apps/Orvan\"\nPath=/opt/my apps\n"
        "Terminal=false\n",
        ovtest::readFile(link));
    struct stat st {};
    ASSERT_EQ(0, ::stat(link.c_str(), &st));
    EXPECT_EQ(0755u, st.st_mode & 0777);
    // A line break would add keys of its own: refused.
    EXPECT_FALSE(WriteDesktopEntry(dir.file("x.desktop"), "/opt/a\nExec=/bin/evil", "/opt"));
    // The refusal must also leave no file behind.
    EXPECT_FALSE(ovtest::fileExists(dir.file("x.desktop")));
}

TEST(DesktopEntryTest, autostartEntriesLiveInTheConfigFolder)
{
    ovtest::ScopedEnv env;
    env.set("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ("/cfg/autostart/Orvan.desktop", AutostartEntryPath("Orvan"));
}

} // namespace

} // namespace
} // namespace desktop_entry_test
