/*
 * Checks the folder listings against one small tree that is built afresh for each test. The flat
 * listing fills a vector of narrow, wide or path elements, and the grouped one fills a map from
 * folder to its files. In both, files whose names start with a dot are listed, but folders named
 * so are not entered. A missing start folder returns false and leaves the container empty.
 */
#include "common/util/FsListing.h"

#include "common/util/FsOperations.h"
#include "testing/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace fs_listing_test {

namespace {

namespace fs = OHelper::fs;

// root/a.txt, root/.hidden, root/sub/b.txt, root/sub/deep/c.txt,
// root/.git/d.txt, root/empty/
class FsListingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(fs::path(m_dir.file("sub/deep")));
        fs::create_directories(fs::path(m_dir.file(".git")));
        fs::create_directories(fs::path(m_dir.file("empty")));
        for (const char* f : {"a.txt", ".hidden", "sub/b.txt", "sub/deep/c.txt", ".git/d.txt"})
            ovtest::writeFile(m_dir.file(f), f);
    }
    // The system returns folder entries in no fixed order, so both sides are sorted before they
    // are compared.
    std::vector<std::string> sorted(std::vector<std::string> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }
    ovtest::TempDir m_dir;
};

TEST_F(FsListingTest, withoutRecursionOnlyTheFolderItself)
{
    std::vector<std::string> files;
    ASSERT_TRUE(fs::list_files(fs::path(m_dir.path()), files, false));
    EXPECT_EQ(sorted({m_dir.file(".hidden"), m_dir.file("a.txt")}), sorted(files));
}

TEST_F(FsListingTest, recursionSkipsFoldersStartingWithADot)
{
    std::vector<fs::path> paths;
    ASSERT_TRUE(fs::list_files(fs::path(m_dir.path()), paths, true));
    std::vector<std::string> files;
    for (const auto& p : paths)
        files.push_back(p.string());
    EXPECT_EQ(sorted({m_dir.file(".hidden"), m_dir.file("a.txt"), m_dir.file("sub/b.txt"),
                      m_dir.file("sub/deep/c.txt")}),
              sorted(files));
}

TEST_F(FsListingTest, wideListingMatchesTheUtf8One)
{
    std::vector<std::wstring> wide;
    ASSERT_TRUE(fs::list_files(fs::path(m_dir.path()), wide, true));
    // The four files are a.txt, .hidden, b.txt and c.txt; the one below .git is left out.
    EXPECT_EQ(4u, wide.size());
    EXPECT_NE(wide.end(), std::find(wide.begin(), wide.end(), fs::path(m_dir.file("sub/b.txt")).wstring()));
}

TEST_F(FsListingTest, groupsFilesByFolder)
{
    std::map<std::string, std::vector<std::string>> groups;
    // The flag is not about recursion, since subfolders are visited even with false; it decides
    // whether folders without files get an entry.
    ASSERT_TRUE(fs::list_file_paths(fs::path(m_dir.path()), groups, false));
    // The three groups are the root, sub and sub/deep. The size is checked first because
    // operator[] below would add a missing key.
    EXPECT_EQ(3u, groups.size());
    EXPECT_EQ(std::vector<std::string>{m_dir.file("sub/deep/c.txt")}, groups[m_dir.file("sub/deep")]);
    EXPECT_EQ(2u, groups[m_dir.path()].size());
    // Uses count because operator[] would create the very entry that must be absent.
    EXPECT_EQ(0u, groups.count(m_dir.file(".git")));
}

TEST_F(FsListingTest, createEntriesAddsFoldersWithoutFiles)
{
    std::map<fs::path, std::vector<fs::path>> groups;
    ASSERT_TRUE(fs::list_file_paths(fs::path(m_dir.path()), groups, true));
    // The same three groups plus the empty folder; .git stays out even with the flag set.
    EXPECT_EQ(4u, groups.size());
    // Must be asserted before the lookup below, which would otherwise insert an empty list and
    // pass by itself.
    ASSERT_EQ(1u, groups.count(fs::path(m_dir.file("empty"))));
    EXPECT_TRUE(groups[fs::path(m_dir.file("empty"))].empty());
}

TEST_F(FsListingTest, missingFolderListsNothing)
{
    std::vector<std::string> files;
    EXPECT_FALSE(fs::list_files(fs::path(m_dir.file("none")), files, true));
    EXPECT_TRUE(files.empty());
    std::map<std::wstring, std::vector<std::wstring>> groups;
    // Even with entries for empty folders requested, a missing start folder must not appear as a
    // key.
    EXPECT_FALSE(fs::list_file_paths(fs::path(m_dir.file("none")), groups, true));
    EXPECT_TRUE(groups.empty());
}

} // namespace

} // namespace fs_listing_test
