/*
 * Checks that SplitPath fills its five fields as expected, from a table of ordinary texts and one
 * text too long for its name field.
 */
#include "base/filesystem/split_path.h"

#include <gtest/gtest.h>

namespace split_path_test {
namespace {

// Here name is only the label of the case; the expected value for the name field is fname.
struct SplitCase {
    const char* name;
    std::string text;
    std::string drive, dir, fname, ext, nameExt;
};

class SplitPathTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitPathTest, splitsIntoFiveFields)
{
    const SplitCase& c = GetParam();
    const kqwf::SplitPath split(c.text);
    EXPECT_STREQ(split.drive, c.drive.c_str());
    EXPECT_STREQ(split.dir, c.dir.c_str());
    EXPECT_STREQ(split.name, c.fname.c_str());
    EXPECT_STREQ(split.ext, c.ext.c_str());
    EXPECT_STREQ(split.name_ext, c.nameExt.c_str());
}

// Both slash kinds separate folders, and the directory keeps its last one. With a leading dot the
// name is empty, and name_ext then stays empty too, although ext is filled.
INSTANTIATE_TEST_SUITE_P(
    Texts, SplitPathTest,
    ::testing::Values(
        SplitCase{"posixPath", "/home/u/report.final.pdf", "", "/home/u/", "report.final", ".pdf", "report.final.pdf"},
        SplitCase{"driveAndBackslashes", "C:\\dir\\x.txt", "C:", "\\dir\\", "x", ".txt", "x.txt"},
        SplitCase{"nameOnly", "notes", "", "", "notes", "", "notes"},
        SplitCase{"dotInFolderOnly", "a.b/c", "", "a.b/", "c", "", "c"},
        SplitCase{"leadingDot", "/home/u/.profile", "", "/home/u/", "", ".profile", ""},
        SplitCase{"empty", "", "", "", "", "", ""},
        SplitCase{"utf8Name", "/d/\xE6\x96\x87.txt", "", "/d/", "\xE6\x96\x87", ".txt", "\xE6\x96\x87.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SplitPathLimits, cutsOverlongFieldsAtCharacterBoundary)
{
    std::string name;
    for (int i = 0; i < 300; ++i)
        name += "\xE6\x96\x87";  // 900 bytes
    const kqwf::SplitPath split("/d/" + name + ".txt");
    const std::string got(split.name);
    // The field has 500 bytes, one of them for the terminator. As 499 is not a multiple of 3, the
    // cut falls back to 498, or 166 whole characters.
    EXPECT_LE(got.size(), 499u);
    EXPECT_EQ(got.size() % 3, 0u);
    EXPECT_EQ(got, name.substr(0, got.size()));
    // The text is split before the fields are cut, so a long name does not cost the extension.
    EXPECT_STREQ(split.ext, ".txt");
}

}  // namespace

} // namespace split_path_test
