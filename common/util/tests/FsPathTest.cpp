/*
 * Tests the path type, which splits text into components on construction and joins them again on
 * request. A type, windows or posix, is kept with each path and chooses the separators and what
 * counts as absolute. The tests need no files, since paths are handled purely as text. Editing
 * calls such as replace_extension change the object itself, so the expectations within one test
 * build on each other.
 */
#include "common/util/FsPath.h"

#include <gtest/gtest.h>

namespace fs_path_test {

namespace {

using OHelper::fs::path;
using Components = std::vector<std::string>;

// One row: the text and type go in, and the remaining fields are what the parsed path must report.
// The joined text can differ from the input because parsing normalises it.
struct ParseCase {
    const char* name;
    const char* text;
    int type;
    Components components;
    bool absolute;
    const char* joined;
};

class FsPathParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(FsPathParseTest, parsesAndJoins)
{
    const ParseCase& c = GetParam();
    const path p(c.text, c.type);
    EXPECT_EQ(c.components, p.components());
    EXPECT_EQ(c.absolute, p.is_absolute());
    EXPECT_EQ(c.joined, p.string());
    EXPECT_EQ(c.type, p.type());
}

const int W = path::windows_type;
const int P = path::posix_type;

INSTANTIATE_TEST_SUITE_P(
    FsPathTest, FsPathParseTest,
    ::testing::Values(ParseCase{"windowsDrive", "C:\\a\\.\\b\\", W, {"C:", "a", "b"}, true, "C:\\a\\b"},
                      ParseCase{"windowsNetwork",
                                "\\\\srv\\share\\f.txt",
                                W,
                                {"\\\\", "srv", "share", "f.txt"},
                                true,
                                "\\\\srv\\share\\f.txt"},
                      ParseCase{"windowsSingleSeparatorIsRelative", "\\a\\b", W, {"a", "b"}, false, "a\\b"},
                      ParseCase{"windowsMixedSeparators", "C:/a\\b", W, {"C:", "a", "b"}, true, "C:\\a\\b"},
                      ParseCase{
                          "posixAbsolute", "/tmp//x/./y.txt", P, {"tmp", "x", "y.txt"}, true, "/tmp/x/y.txt"},
                      ParseCase{"posixKeepsDotDot", "a/b/../c", P, {"a", "b", "..", "c"}, false, "a/b/../c"},
                      ParseCase{"posixRoot", "/", P, {}, true, "/"},
                      ParseCase{"empty", "", P, {}, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FsPathTest, defaultTypeIsPosixHere)
{
    const path p("/home/u/a.txt");
    EXPECT_EQ(path::posix_type, p.type());
    EXPECT_TRUE(p.is_absolute());
    EXPECT_EQ("/home/u/a.txt", p.string());
}

TEST(FsPathTest, networkPathAsPosixText)
{
    const path p("\\\\srv\\share\\f.txt", W);
    // The network prefix keeps its backslashes; only the separators after it turn into slashes.
    // The native form matches this, as posix is the default type here.
    EXPECT_EQ("\\\\srv/share/f.txt", p.posix_string());
    EXPECT_EQ(L"\\\\srv\\share\\f.txt", p.wstring());
    EXPECT_EQ(L"\\\\srv/share/f.txt", p.native_wstring());
}

TEST(FsPathTest, wideAndLocaleTextConvertToUtf8)
{
    const path wide(std::wstring(L"/tmp/\u5F20\u4E09.txt"));
    EXPECT_EQ("/tmp/\xE5\xBC\xA0\xE4\xB8\x89.txt", wide.string());
    // U+5F20 U+4E09 in code page 936.
    const path gbk(path::locale_text, "/tmp/\xD5\xC5\xC8\xFD.txt");
    // Two bytes per character in the code page and three in UTF-8 must end up as the same
    // component.
    EXPECT_EQ(wide, gbk);
}

TEST(FsPathTest, parentPath)
{
    EXPECT_EQ("/a", path("/a/b").parent_path().string());
    // Dropping the last component keeps the path absolute, so the root remains.
    EXPECT_EQ("/", path("/a").parent_path().string());
    // An empty relative path goes up by a double dot, while the root has no parent and gives an
    // empty path.
    EXPECT_EQ("..", path("").parent_path().string());
    EXPECT_EQ("", path("/").parent_path().string());
    EXPECT_EQ("a", path("a/b").parent_path().string());
}

TEST(FsPathTest, filenameOfDriveOrRootIsEmpty)
{
    // A drive alone is not a file name, nor is the bare network prefix that is left once srv has
    // been removed.
    EXPECT_EQ("", path("C:", W).filename().string());
    EXPECT_EQ("", path("\\\\srv", W).remove_filename().filename().string());
    EXPECT_EQ("f.txt", path("C:\\d\\f.txt", W).filename().string());
    EXPECT_EQ("", path("").filename().string());
}

TEST(FsPathTest, extensionAndStem)
{
    const path p("/x/archive.tar.gz");
    // Only the last dot separates the extension, so the stem keeps the earlier one.
    EXPECT_EQ(".gz", p.extension().string());
    EXPECT_EQ("archive.tar", p.stem().string());
    EXPECT_EQ("", path("/x/README").extension().string());
    EXPECT_EQ("README", path("/x/README").stem().string());
}

TEST(FsPathTest, replaceExtension)
{
    path p("/x/a.txt");
    // The dot is added when it is missing and not doubled when given. Each call edits p, so the
    // next one starts from the new name; no argument removes the extension.
    EXPECT_EQ("/x/a.log", p.replace_extension("log").string());
    EXPECT_EQ("/x/a.gz", p.replace_extension(".gz").string());
    EXPECT_EQ("/x/a", p.replace_extension().string());
    EXPECT_EQ("/x/a.md", p.replace_extension("md").string());
    path root("\\\\srv", W);
    root.remove_filename();
    // Only the network prefix is left, which is no file name, so there is nothing to extend.
    EXPECT_EQ("\\\\", root.replace_extension("x").string());
}

TEST(FsPathTest, removeFilenameAndComponents)
{
    path p("/a/b/c");
    EXPECT_EQ("/a/b", p.remove_filename().string());
    EXPECT_EQ("a", p.first_component().string());
    EXPECT_EQ("b", p.last_component().string());
    EXPECT_EQ(2u, p.component_count());
    path empty;
    // Removing from an empty path must be harmless and leave it empty.
    EXPECT_TRUE(empty.remove_filename().empty());
    EXPECT_TRUE(empty.last_component().empty());
}

TEST(FsPathTest, appendingAnAbsolutePathChangesNothing)
{
    path p("/a");
    p /= "b/c";
    EXPECT_EQ("/a/b/c", p.string());
    // An absolute right-hand side is ignored; std::filesystem would replace the left side with it.
    p /= path("/etc");
    EXPECT_EQ("/a/b/c", p.string());
    p /= std::string("d");
    EXPECT_EQ("/a/b/c/d", p.string());
    path empty;
    // The exception: an empty left side takes over the absolute path.
    empty /= "/etc/x";
    EXPECT_EQ("/etc/x", empty.string());
}

TEST(FsPathTest, comparisonUsesComponentsOnly)
{
    EXPECT_EQ(path("C:\\a\\b", W), path("C:/a/b", P));
    // Neither the type nor the absolute flag takes part, so equal paths may still name different
    // files.
    EXPECT_EQ(path("/a/b"), path("a/b"));
    EXPECT_NE(path("/a/B"), path("/a/b"));
    EXPECT_LT(path("/a/b"), path("/a/c"));
    // A path that is a prefix of another sorts before it.
    EXPECT_LT(path("/a"), path("/a/b"));
}

TEST(FsPathTest, assignmentAndReparse)
{
    path p("x", W);
    // Assigning text keeps the type given at construction, so it is parsed by the windows rules.
    p = "C:\\y\\z";
    EXPECT_EQ(W, p.type());
    EXPECT_EQ("C:\\y\\z", p.string());
    // Under the posix rules the drive is an ordinary component: the text is joined with slashes
    // and no longer counts as absolute.
    const path q = p.reparsed(P);
    EXPECT_EQ("C:/y/z", q.string());
    EXPECT_FALSE(q.is_absolute());
}

} // namespace

} // namespace fs_path_test
