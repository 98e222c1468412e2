/*
 * Checks how a program path is quoted for an autostart entry, that a path with a line break is
 * refused, and how an account folder is linked under a changed number. The file tests work in
 * temporary folders and look at the resulting files and links themselves.
 */
#include "client/dialogs/AutoStartEntry.h"
#include "client/dialogs/AccountFolderLink.h"

#include "testing/TempDir.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace auto_start_entry_test {

namespace {

struct ExecCase {
    const char* path;
    const char* exec;
};
class ExecArgument : public ::testing::TestWithParam<ExecCase> {};

TEST_P(ExecArgument, quotesThePathAsOneArgument)
{
    EXPECT_EQ(AutoStartEntry::execArgument(QString::fromUtf8(GetParam().path)).toStdString(),
              GetParam().exec);
}

// The expected texts are escaped twice, since a desktop entry is unescaped first as a string and
// then as a quoted argument. So "$" gets two backslashes, one backslash becomes four, and "%" is
// doubled because it starts a field code.
INSTANTIATE_TEST_SUITE_P(Cases, ExecArgument,
                         ::testing::Values(ExecCase{"/opt/Orvan/Orvan", R"("/opt/Orvan/Orvan")"},
                                           ExecCase{"/home/a b/Orvan", R"("/home/a b/Orvan")"},
                                           ExecCase{"/x/$(rm -rf ~)/Orvan", R"("/x/\\$(rm -rf ~)/Orvan")"},
                                           ExecCase{"/x/\"q`/Orvan", R"("/x/\\"q\\`/Orvan")"},
                                           ExecCase{"/x/100%/Orvan", R"("/x/100%%/Orvan")"},
                                           ExecCase{"/x/a\\b/Orvan", R"("/x/a\\\\b/Orvan")"}));

TEST(AutoStartEntryTest, aPathWithALineBreakWritesNoEntry)
{
    ovtest::TempDir xdg;
    // Sends the entry to the temporary folder instead of the user's own configuration.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(xdg.path()));
    // Written as it is, the text after the line break would become further lines of the entry.
    EXPECT_FALSE(AutoStartEntry::write("Orvan", "/opt/Orvan\n[Desktop Entry]\nExec=evil"));
    EXPECT_FALSE(AutoStartEntry::exists("Orvan"));
    EXPECT_TRUE(AutoStartEntry::write("Orvan", "/opt/Orvan/Orvan"));
    EXPECT_TRUE(AutoStartEntry::exists("Orvan"));
    qunsetenv("XDG_CONFIG_HOME");
}

TEST(AccountFolderLinkTest, onlyTheFoldersOwnNameHasTheNumberReplaced)
{
    ovtest::TempDir root;
    namespace fs = std::filesystem;
    // The parent's name contains the number too, so replacing it throughout the path would wrongly
    // give "13900000002-docs".
    const fs::path parent = fs::path(root.path()) / "13800000001-docs";
    const fs::path oldFolder = parent / "13800000001";
    fs::create_directories(oldFolder);
    const QString linked =
        linkAccountFolder(QString::fromStdString(oldFolder.string()), "13800000001", "13900000002");
    EXPECT_EQ(linked.toStdString(), (parent / "13900000002").string());
    EXPECT_TRUE(fs::is_symlink(parent / "13900000002"));
    EXPECT_FALSE(fs::exists(fs::path(root.path()) / "13900000002-docs"));
    // A second change finds the link: nothing is replaced.
    EXPECT_TRUE(linkAccountFolder(QString::fromStdString(oldFolder.string()), "13800000001", "13900000002")
                    .isEmpty());
    EXPECT_EQ(fs::read_symlink(parent / "13900000002"), oldFolder);
}

} // namespace

} // namespace auto_start_entry_test
