/*
 * Checks the filesystem operations against real entries in a temporary directory: queries,
 * creation, removal, renaming, temporary names, walking and listing. Each test builds its own
 * small tree through the fixture, calls the operation, then looks at both the return value and
 * what is left on disk. Expected counts and lists include directories and dot entries where the
 * operation reports them.
 */
#include "base/filesystem/operations.h"

#include "testing/TempDir.h"
#include "testing/TestSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace filesystem_test {
namespace {

namespace {

namespace fs = kqwf::filesystem;
using ovtest::TempDir;
using ovtest::writeFile;

class FilesystemTest : public ::testing::Test {
protected:
    std::string at(const std::string& name) const { return m_dir.file(name); }
    // Calls the system directly, so that the trees do not depend on the create functions under
    // test. The result is ignored; a parent must be made before its child.
    void mkdir(const std::string& name) const { ::mkdir(at(name).c_str(), 0755); }
    TempDir m_dir;
};

TEST_F(FilesystemTest, tellsFilesFromDirectories)
{
    writeFile(at("f.txt"), "x");
    EXPECT_TRUE(fs::exists(at("f.txt")));
    EXPECT_TRUE(fs::is_regular_file(at("f.txt")));
    EXPECT_FALSE(fs::is_directory(at("f.txt")));
    EXPECT_TRUE(fs::is_directory(m_dir.path()));
    EXPECT_FALSE(fs::is_regular_file(m_dir.path()));
    EXPECT_FALSE(fs::exists(at("missing")));
    EXPECT_FALSE(fs::is_directory(at("missing")));
}

TEST_F(FilesystemTest, createDirectoriesMakesAncestors)
{
    EXPECT_TRUE(fs::create_directories(at("a/b/c")));
    EXPECT_TRUE(fs::is_directory(at("a/b/c")));
    // Repeating the call on an existing directory is still a success, whereas create_directory
    // reports false when it makes nothing new.
    EXPECT_TRUE(fs::create_directories(at("a/b/c")));
    EXPECT_FALSE(fs::create_directory(at("a/b/c")));
}

TEST_F(FilesystemTest, createDirectoriesFailsOnFile)
{
    writeFile(at("file"), "x");
    // An existing entry is not enough: it has to be a directory, and nothing can be created
    // beneath a regular file.
    EXPECT_FALSE(fs::create_directories(at("file")));
    EXPECT_FALSE(fs::create_directories(at("file/sub")));
}

TEST_F(FilesystemTest, removeTakesFilesAndEmptyDirectories)
{
    writeFile(at("f"), "x");
    mkdir("d");
    writeFile(at("d/inner"), "x");
    EXPECT_TRUE(fs::remove(at("f")));
    // A directory with content is refused and left alone; the same call succeeds below once the
    // inner file is gone.
    EXPECT_FALSE(fs::remove(at("d")));
    EXPECT_TRUE(fs::remove(at("d/inner")));
    EXPECT_TRUE(fs::remove(at("d")));
    EXPECT_FALSE(fs::remove(at("missing")));
}

TEST_F(FilesystemTest, removeAllCountsEveryEntry)
{
    mkdir("t");
    mkdir("t/sub");
    for (const char* f : {"t/1", "t/2", "t/3", "t/sub/4", "t/sub/5"})
        writeFile(at(f), "x");
    // Five files plus the directories t and t/sub make 7.
    EXPECT_EQ(fs::remove_all(at("t")), 7u);
    EXPECT_FALSE(fs::exists(at("t")));
    EXPECT_EQ(fs::remove_all(at("t")), 0u);
}

TEST_F(FilesystemTest, removeAllTakesDotEntriesToo)
{
    mkdir("t");
    mkdir("t/.git");
    mkdir("t/.well-known");
    mkdir("t/..a");
    mkdir("t/sub");
    writeFile(at("t/.git/x"), "x");
    writeFile(at("t/.well-known/old.js"), "x");
    writeFile(at("t/.hidden"), "x");
    writeFile(at("t/sub/y"), "x");
    // Five directories, t included, plus four files make 9. "..a" is an ordinary name, so a skip
    // test that matched only its first two characters would miss it.
    EXPECT_EQ(fs::remove_all(at("t")), 9u);
    EXPECT_FALSE(fs::exists(at("t")));
}

TEST_F(FilesystemTest, removeAllRemovesLinkNotTarget)
{
    mkdir("target");
    writeFile(at("target/keep"), "x");
    ASSERT_EQ(::symlink(at("target").c_str(), at("link").c_str()), 0);
    mkdir("t");
    ASSERT_EQ(::symlink(at("target").c_str(), at("t/inner").c_str()), 0);
    EXPECT_EQ(fs::remove_all(at("link")), 1u);
    // The inner link and t itself make 2; the target's content is neither counted nor touched.
    EXPECT_EQ(fs::remove_all(at("t")), 2u);
    EXPECT_TRUE(fs::exists(at("target/keep")));
}

TEST_F(FilesystemTest, renameNeverReplacesTarget)
{
    writeFile(at("a"), "first");
    writeFile(at("b"), "second");
    EXPECT_FALSE(fs::rename(at("a"), at("b")));
    EXPECT_EQ(ovtest::readFile(at("b")), "second");
    // This succeeds only if the refused rename left its source in place.
    EXPECT_TRUE(fs::rename(at("a"), at("c")));
    EXPECT_EQ(ovtest::readFile(at("c")), "first");
    EXPECT_FALSE(fs::exists(at("a")));
}

TEST_F(FilesystemTest, replaceMovesOverAnExistingFile)
{
    writeFile(at("new"), "fresh");
    writeFile(at("target"), "stale");
    EXPECT_TRUE(fs::replace(at("new"), at("target")));
    EXPECT_EQ(ovtest::readFile(at("target")), "fresh");
    EXPECT_FALSE(fs::exists(at("new")));
    // The first call moved the source away, so there is nothing left to move.
    EXPECT_FALSE(fs::replace(at("new"), at("target")));
}

TEST_F(FilesystemTest, partialPathIsAFreshNameBesideTheFile)
{
    const std::string a = fs::partial_path(at("photo.png")).string();
    // Finding the prefix at position 0 is a starts-with test.
    EXPECT_EQ(a.rfind(at("photo.png."), 0), 0u) << a;
    EXPECT_EQ(a.substr(a.size() - 5), ".part");
    // Two calls for the same file must not give the same name.
    EXPECT_NE(a, fs::partial_path(at("photo.png")).string());
    // A name at the system's limit is cut, between characters, to make room.
    std::string longName;
    // Stops at 84 characters, 252 bytes, which leaves too little room under 255 for a suffix with
    // ".part".
    while (longName.size() < 250)
        longName += "\xe5\x90\x8d"; // a three-byte character
    const std::string b = fs::partial_path(at(longName)).string();
    const std::string name = b.substr(m_dir.path().size() + 1);
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ(name.find(".part"), name.size() - 5);
    // The long name has no dot of its own, so the first dot marks how many of its bytes were kept.
    // A multiple of 3 means that no character was split.
    EXPECT_EQ(name.find('.') % 3, 0u) << name;
}

TEST_F(FilesystemTest, reportsSizeAndModificationTime)
{
    writeFile(at("f"), "12345");
    EXPECT_EQ(fs::file_size(at("f"), true), 5u);
    EXPECT_EQ(fs::file_size(at("missing"), true), 0u);
    // The access time comes first and the modification time second; they differ so that returning
    // the wrong one is noticed.
    utimbuf times{1000000000, 1234567890};
    ASSERT_EQ(::utime(at("f").c_str(), &times), 0);
    EXPECT_EQ(fs::last_write_time(at("f")), 1234567890);
}

TEST_F(FilesystemTest, executablePathIsThisProgram)
{
    const fs::path exe = fs::executable_path();
    EXPECT_TRUE(exe.is_absolute());
    EXPECT_EQ(exe.string(), ovtest::programPath());
    EXPECT_TRUE(fs::is_regular_file(exe));
}

TEST_F(FilesystemTest, walkReportsEntriesWithListingOwnEntries)
{
    mkdir("w");
    mkdir("w/sub");
    mkdir("w/.dot");
    writeFile(at("w/f"), "x");
    writeFile(at("w/sub/g"), "x");
    writeFile(at("w/.dot/h"), "x");
    std::vector<std::string> files, dirs;
    fs::walk(at("w"), [&](const fs::path& p, bool isFile) {
        (isFile ? files : dirs).push_back(p.string());
    }, true);
    // Directory entries come in no fixed order, so both lists are sorted before they are compared.
    std::sort(files.begin(), files.end());
    std::sort(dirs.begin(), dirs.end());
    EXPECT_EQ(files, (std::vector<std::string>{at("w/f"), at("w/sub/g")}));
    // Since path drops ".", the own entry of w appears as w itself. w/sub appears twice, once as
    // an entry of w and once as its own ".". w/.dot is reported but not entered, so neither its
    // file h nor its ".." shows up.
    std::vector<std::string> expectedDirs{at("w"), at("w/.."), at("w/.dot"), at("w/sub"), at("w/sub"), at("w/sub/..")};
    std::sort(expectedDirs.begin(), expectedDirs.end());
    EXPECT_EQ(dirs, expectedDirs);
}

TEST_F(FilesystemTest, walkOfMissingFolderCallsNothing)
{
    int calls = 0;
    fs::walk(at("missing"), [&](const fs::path&, bool) { ++calls; }, true);
    writeFile(at("f"), "x");
    // A regular file as the starting point is treated like a missing folder.
    fs::walk(at("f"), [&](const fs::path&, bool) { ++calls; }, true);
    EXPECT_EQ(calls, 0);
}

TEST_F(FilesystemTest, listFilesAppendsFilesOnly)
{
    mkdir("l");
    mkdir("l/sub");
    writeFile(at("l/a"), "x");
    writeFile(at("l/sub/b"), "x");
    // The entry already in the vector shows that results are appended and the old content is kept.
    std::vector<fs::path> flat(1, fs::path("kept"));
    fs::list_files(at("l"), flat, false);
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_EQ(flat[0].string(), "kept");
    EXPECT_EQ(flat[1].string(), at("l/a"));
    std::vector<fs::path> deep;
    fs::list_files(at("l"), deep, true);
    // The two are l/a and l/sub/b; the directory l/sub is not listed.
    EXPECT_EQ(deep.size(), 2u);
}

}  // namespace

} // namespace
} // namespace filesystem_test
