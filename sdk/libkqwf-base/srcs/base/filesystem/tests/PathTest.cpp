/*
 * Checks how path parses text, renders it again, splits off names and parents, appends and copies.
 * Two tables of cases drive the parsing and file name tests, and single tests cover the rules for
 * empty, root and absolute paths.
 */
#include "base/filesystem/path.h"

#include <gtest/gtest.h>

namespace path_test {
namespace {

using kqwf::filesystem::path;
using Components = std::vector<std::string>;

// The rendered text may differ from the input, because dropped pieces do not come back.
struct ParseCase {
    const char* name;
    std::string text;
    Components components;
    bool absolute;
    std::string rendered;
};

class PathTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(PathTest, parsesAndRenders)
{
    const ParseCase& c = GetParam();
    const path p(c.text);
    EXPECT_EQ(p.components(), c.components);
    EXPECT_EQ(p.is_absolute(), c.absolute);
    EXPECT_EQ(p.string(), c.rendered);
    // Parsing leaves the format at its default, whatever the text looks like.
    EXPECT_EQ(p.format(), path::native_format);
}

// A leading double slash collapses to one root, and a trailing slash is lost. Backslash and colon
// are plain characters here, so "C:/x" is relative with "C:" as its first component.
INSTANTIATE_TEST_SUITE_P(
    Texts, PathTest,
    ::testing::Values(
        ParseCase{"dropsDotsAndEmptyPieces", "a/./b//c/", {"a", "b", "c"}, false, "a/b/c"},
        ParseCase{"keepsDotDot", "a/../b", {"a", "..", "b"}, false, "a/../b"},
        ParseCase{"absolute", "/tmp/x.log", {"tmp", "x.log"}, true, "/tmp/x.log"},
        ParseCase{"doubledRoot", "//srv/share", {"srv", "share"}, true, "/srv/share"},
        ParseCase{"rootOnly", "/", {}, true, "/"},
        ParseCase{"empty", "", {}, false, ""},
        ParseCase{"dotOnly", ".", {}, false, ""},
        ParseCase{"backslashIsAName", "a\\b", {"a\\b"}, false, "a\\b"},
        ParseCase{"colonIsAName", "C:/x", {"C:", "x"}, false, "C:/x"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PathQueries, parentPathRules)
{
    EXPECT_TRUE(path("a").parent_path().empty());
    EXPECT_FALSE(path("a").has_parent_path());
    // Only a path without components and without a root goes up to "..", which is why it has a
    // parent while "a" does not.
    EXPECT_EQ(path().parent_path().components(), Components{".."});
    EXPECT_TRUE(path().has_parent_path());
    // empty() looks at the components alone, so the root counts as empty although it renders as
    // "/".
    EXPECT_TRUE(path("/").parent_path().empty());
    EXPECT_EQ(path("/a/b/c").parent_path().string(), "/a/b");
    EXPECT_TRUE(path("/a/b").parent_path().is_absolute());
}

// The expected stem and extension together always make up the file name.
struct NameCase {
    const char* name;
    std::string text;
    std::string filename;
    std::string stem;
    std::string extension;
};

class PathNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(PathNameTest, splitsFileName)
{
    const NameCase& c = GetParam();
    const path p(c.text);
    EXPECT_EQ(p.filename().string(), c.filename);
    EXPECT_EQ(p.stem().string(), c.stem);
    EXPECT_EQ(p.extension().string(), c.extension);
    EXPECT_EQ(p.has_extension(), !c.extension.empty());
}

// Only the last dot splits, so "x.tar.gz" keeps ".tar" in its stem. For ".profile" that dot is the
// first character, which leaves the stem empty and makes the whole name the extension.
INSTANTIATE_TEST_SUITE_P(
    Names, PathNameTest,
    ::testing::Values(
        NameCase{"doubleExtension", "/d/x.tar.gz", "x.tar.gz", "x.tar", ".gz"},
        NameCase{"noExtension", "d/readme", "readme", "readme", ""},
        NameCase{"leadingDotOnly", "/home/u/.profile", ".profile", "", ".profile"},
        NameCase{"empty", "", "", "", ""},
        NameCase{"colonInName", "d/a:b.txt", "a:b.txt", "a:b", ".txt"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PathAppend, appendsRelativeComponents)
{
    path p("/var/log");
    p /= "orvan/ft.log";
    EXPECT_EQ(p.string(), "/var/log/orvan/ft.log");
    // Appending an empty path adds no component and no trailing slash.
    p /= path();
    EXPECT_EQ(p.string(), "/var/log/orvan/ft.log");
    EXPECT_EQ((path("a") / path("b/c")).string(), "a/b/c");
}

TEST(PathAppend, absoluteOnNonEmptyChangesNothing)
{
    path p("a/b");
    // The absolute path is ignored as a whole; it neither replaces the left side nor loses its
    // root to be joined.
    p /= "/etc/passwd";
    EXPECT_EQ(p.string(), "a/b");
}

TEST(PathAppend, absoluteOnEmptyKeepsItsRoot)
{
    path p;
    // With nothing on the left, the appended path brings its root along.
    p /= "/tmp/x";
    EXPECT_TRUE(p.is_absolute());
    EXPECT_EQ(p.string(), "/tmp/x");
}

TEST(PathCopy, clearKeepsFlags)
{
    path p("/a/b");
    const path copy(p);
    EXPECT_EQ(copy.string(), "/a/b");
    // clear() removes the components only, so the path is empty and still absolute afterwards.
    p.clear();
    EXPECT_TRUE(p.empty());
    EXPECT_TRUE(p.is_absolute());
    path assigned;
    // Assignment rebuilds the components from the text of copy, a different route from the copy
    // constructor used above.
    assigned = copy;
    EXPECT_EQ(assigned.components(), (Components{"a", "b"}));
}

TEST(PathWide, convertsThroughUtf16)
{
    // The two characters take three bytes each in UTF-8, and wstring() must bring back the same
    // UTF-16 text.
    const path p(u"/tmp/\u4E2D\u6587.txt");
    EXPECT_EQ(p.string(), "/tmp/\xE4\xB8\xAD\xE6\x96\x87.txt");
    EXPECT_EQ(p.wstring(), u"/tmp/\u4E2D\u6587.txt");
}

}  // namespace

} // namespace path_test
