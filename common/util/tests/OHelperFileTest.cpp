/*
 * Runs the file helpers against real files and folders, built afresh under a TempDir by each case
 * that touches the disk. A case prepares a small tree, calls a helper and then checks both the
 * answer and what is left on disk. Output arguments often start with a marker value, so that a
 * helper which leaves them alone can be told from one which resets or adds to them. The scan cases
 * share a struct that holds the outputs of one call, and the last case uses descriptor-based
 * functions to build and remove trees whose full paths are too long for the system.
 */
#include "common/util/OHelperFile.h"

#include "common/util/FsOperations.h"
#include "testing/TempDir.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace o_helper_file_test {

namespace {

using ovtest::TempDir;

TEST(OHelperFileTest, pathTexts)
{
    EXPECT_EQ("/a/b", OHelper::GetParentPath("/a/b/c.txt"));
    EXPECT_EQ("c.txt", OHelper::GetFileName("/a/b/c.txt"));
    EXPECT_EQ(".txt", OHelper::GetFileExt("/a/b/c.txt"));
    // A name without a dot gives an empty text as its extension.
    EXPECT_EQ("", OHelper::GetFileExt("/a/b/c"));
    EXPECT_EQ(OHelper::fs::module_dir().string(), OHelper::GetModuleDir());
}

TEST(OHelperFileTest, existenceAndSize)
{
    TempDir dir;
    ovtest::writeFile(dir.file("f"), "abc");
    EXPECT_TRUE(OHelper::IsFileExist(dir.file("f")));
    // A path is either a file or a directory to these checks, so each of them must reject the
    // other kind.
    EXPECT_FALSE(OHelper::IsDirExist(dir.file("f")));
    EXPECT_TRUE(OHelper::IsDirExist(dir.path()));
    EXPECT_FALSE(OHelper::IsFileExist(dir.path()));
    EXPECT_EQ(3u, OHelper::GetFileSize(dir.file("f")));
    EXPECT_GT(OHelper::GetFreeSpace(dir.path()), 0u);
}

TEST(OHelperFileTest, createDirsResults)
{
    TempDir dir;
    // The result is 0 for success and 1 for failure, the reverse of a bool. A null path is
    // answered with 1.
    EXPECT_EQ(1, OHelper::CreateDirs(nullptr));
    EXPECT_EQ(0, OHelper::CreateDirs(dir.file("x/y").c_str()));
    EXPECT_TRUE(OHelper::IsDirExist(dir.file("x/y")));
    ovtest::writeFile(dir.file("x/y/keep"), "k");
    // Creating a directory that exists counts as success, and the file put into it before must
    // survive the call.
    EXPECT_EQ(0, OHelper::CreateDirs(dir.file("x/y").c_str()));
    EXPECT_TRUE(OHelper::IsFileExist(dir.file("x/y/keep")));
    // "keep" is a regular file, so nothing can be created below it and the call must report
    // failure.
    EXPECT_EQ(1, OHelper::CreateDirs(dir.file("x/y/keep/z").c_str()));
}

TEST(OHelperFileTest, copyReplacesAndRemoveDeletes)
{
    TempDir dir;
    ovtest::writeFile(dir.file("a"), "A");
    ovtest::writeFile(dir.file("b"), "B");
    // The target already holds "B", so reading "A" afterwards proves that the copy overwrites.
    EXPECT_TRUE(OHelper::FileCopy(dir.file("a"), dir.file("b")));
    EXPECT_EQ("A", ovtest::readFile(dir.file("b")));
    EXPECT_TRUE(OHelper::RemoveFile(dir.file("b")));
    EXPECT_FALSE(OHelper::IsFileExist(dir.file("b")));
    // Removing a file that is already gone is a failure, whereas RemoveDir answers true for a
    // missing folder.
    EXPECT_FALSE(OHelper::RemoveFile(dir.file("b")));
}

TEST(OHelperFileTest, removeDirCountsEntries)
{
    TempDir dir;
    OHelper::CreateDirs(dir.file("t/sub").c_str());
    ovtest::writeFile(dir.file("t/a"), "a");
    ovtest::writeFile(dir.file("t/sub/b"), "b");
    // Starts at a value that neither call below expects, so a count that was never written would
    // show.
    uint64_t count = 99;
    EXPECT_TRUE(OHelper::RemoveDir(dir.file("t"), &count));
    EXPECT_EQ(4u, count); // t, t/sub, t/a, t/sub/b
    EXPECT_FALSE(OHelper::IsDirExist(dir.file("t")));
    // The second call finds nothing, yet succeeds and sets the count back from 4 to 0.
    EXPECT_TRUE(OHelper::RemoveDir(dir.file("t"), &count));
    EXPECT_EQ(0u, count);
    // The count argument may be left out.
    EXPECT_TRUE(OHelper::RemoveDir(dir.file("never")));
}

TEST(OHelperFileTest, listDirectoryDoesNotDescend)
{
    TempDir dir;
    OHelper::CreateDirs(dir.file("sub").c_str());
    ovtest::writeFile(dir.file("a"), "a");
    ovtest::writeFile(dir.file("sub/b"), "b");
    // Only the file directly inside is listed, with its full path. Neither the folder "sub" nor
    // the file within it appears.
    EXPECT_EQ(std::vector<std::string>{dir.file("a")}, OHelper::ListDirectory(dir.path()));
}

TEST(OHelperFileTest, shortPathIsTheTextItself)
{
    std::string out;
    OHelper::GetShortPath("/a/long folder name/file.txt", out);
    EXPECT_EQ("/a/long folder name/file.txt", out);
    // The text still holds the first result here, so this also shows that the output is replaced
    // and not appended to.
    OHelper::GetShortPath("file.txt", out);
    EXPECT_EQ("file.txt", out);
}

TEST(OHelperFileTest, fileInfoOfFilesOnly)
{
    TempDir dir;
    ovtest::writeFile(dir.file(".secret"), "12345");
    // A fixed time makes the modification time comparable exactly, without depending on when the
    // test runs.
    OHelper::fs::set_file_time(OHelper::fs::path(dir.file(".secret")), 1'500'000'000);
    OHelper::fs::stcFileInfo info;
    ASSERT_TRUE(OHelper::fs::GetFileInfo(dir.file(".secret"), info));
    EXPECT_EQ(dir.file(".secret"), info.filePath);
    EXPECT_EQ(5, info.fileSize);
    EXPECT_EQ(1'500'000'000, info.modifyTime);
    // The leading dot of the name is what marks the file as hidden.
    EXPECT_TRUE(info.hidden);

    OHelper::fs::stcFileInfo untouched;
    // The marker 7 must outlast both failing calls, one for a directory and one for a missing
    // path: on failure the output stays as it was.
    untouched.fileSize = 7;
    EXPECT_FALSE(OHelper::fs::GetFileInfo(dir.path(), untouched));
    EXPECT_FALSE(OHelper::fs::GetFileInfo(dir.file("missing"), untouched));
    EXPECT_EQ(7, untouched.fileSize);
    EXPECT_EQ("", untouched.filePath);
}

// The outputs of one ScanFolder call.
struct Scan {
    std::vector<OHelper::fs::stcFileInfo> files;
    std::vector<OHelper::fs::stcFolderInfo> folders;
    std::vector<std::string> fileRelative;
    std::vector<OHelper::fs::stcFolderInfo> folderRelative;
    // The scan adds to this value and does not reset it, so the caller has to choose the start
    // value.
    int64_t total = 0;

    void run(const std::string& root)
    {
        OHelper::ScanFolder(root, files, folders, fileRelative, folderRelative, total);
    }
};

TEST(OHelperFileTest, scanFolderWalksEverything)
{
    TempDir dir;
    const std::string root = dir.file("root");
    OHelper::CreateDirs((root + "/.cache/x").c_str());
    ovtest::writeFile(root + "/a.txt", "aaa");
    ovtest::writeFile(root + "/.cache/x/b.bin", "bbbbb");
    Scan scan;
    // The sizes are added to what is there already: 10 + 3 bytes of a.txt + 5 bytes of b.bin = 18.
    scan.total = 10;
    scan.run(root);

    EXPECT_EQ(18, scan.total);
    ASSERT_EQ(2u, scan.files.size());
    ASSERT_EQ(2u, scan.folders.size());
    // A directory lists its entries in no promised order, so the results are sorted before they
    // are compared.
    std::sort(scan.fileRelative.begin(), scan.fileRelative.end());
    EXPECT_EQ((std::vector<std::string>{"/.cache/x/b.bin", "/a.txt"}), scan.fileRelative);
    std::vector<std::string> folderTexts;
    for (const auto& f : scan.folderRelative)
        folderTexts.push_back(f.folderPath);
    std::sort(folderTexts.begin(), folderTexts.end());
    EXPECT_EQ((std::vector<std::string>{"/.cache", "/.cache/x"}), folderTexts);
    // A folder is hidden by its own name only: "/.cache" is, but "/.cache/x" is not, although its
    // parent is.
    for (const auto& f : scan.folders)
        EXPECT_EQ(f.folderPath == root + "/.cache", f.hidden) << f.folderPath;
}

TEST(OHelperFileTest, scanOfAMissingFolderChangesNothing)
{
    TempDir dir;
    Scan scan;
    // One element and a total of 5 are put in beforehand, so a scan that cleared its outputs
    // before failing would be noticed.
    scan.files.resize(1);
    scan.total = 5;
    scan.run(dir.file("none"));
    EXPECT_EQ(1u, scan.files.size());
    EXPECT_EQ(5, scan.total);
}

// Folders nested below top with names of 250 characters, made relative to
// their parent so that no call sees a long path. Deep enough, their paths pass
// the system's limit and the deepest ones can no longer be read by name.
void makeDeepFolders(const std::string& top, int levels)
{
    // 250 characters stay within the usual limit of 255 for a single name, so only the length of
    // the whole path becomes a problem.
    const std::string name(250, 'd');
    int fd = ::open(top.c_str(), O_DIRECTORY | O_CLOEXEC);
    // A failed open leaves fd negative, which ends the loop and skips the final close.
    for (int i = 0; i < levels && fd >= 0; ++i) {
        ::mkdirat(fd, name.c_str(), 0755);
        // The child has to be opened before its parent is closed, because its name is looked up
        // relative to the parent's descriptor.
        const int next = ::openat(fd, name.c_str(), O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    if (fd >= 0)
        ::close(fd);
}

// Removes name below parentFd however long its paths are.
void removeRelative(int parentFd, const std::string& name)
{
    // Opening works for real directories only. Files fail on O_DIRECTORY and symbolic links on
    // O_NOFOLLOW, so both are unlinked by name and a link's target is never entered.
    const int fd = ::openat(parentFd, name.c_str(), O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ::unlinkat(parentFd, name.c_str(), 0);
        return;
    }
    // The names are collected first, so that the directory is not changed while it is still being
    // read.
    std::vector<std::string> names;
    // From here the stream owns the descriptor and closedir closes it, so fd must not be closed
    // separately.
    DIR* dir = ::fdopendir(fd);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string child = entry->d_name;
        if (child != "." && child != "..")
            names.push_back(child);
    }
    // The directory must stay open during the recursion, since the children are addressed through
    // its descriptor. One descriptor is therefore held for each level.
    for (const std::string& child : names)
        removeRelative(::dirfd(dir), child);
    ::closedir(dir);
    ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
}

TEST(OHelperFileTest, scanGoesOnPastFoldersThatCannotBeRead)
{
    TempDir dir;
    const std::string root = dir.file("root");
    OHelper::CreateDirs(root.c_str());
    // Unreadable trees before and after the files, whatever order the folder lists them in.
    OHelper::CreateDirs((root + "/a-deep").c_str());
    // 20 levels of 251 characters, slash included, make 5020, which is beyond the 4096 that Linux
    // allows for a path.
    makeDeepFolders(root + "/a-deep", 20);
    std::vector<std::string> expected;
    for (int i = 0; i < 20; ++i) {
        // Counting from 100 gives each name three digits, "/f100" to "/f119", so the list is
        // already in sorted order.
        expected.push_back("/f" + std::to_string(100 + i));
        ovtest::writeFile(root + expected.back(), "12345");
    }
    OHelper::CreateDirs((root + "/z-deep").c_str());
    makeDeepFolders(root + "/z-deep", 20);

    Scan scan;
    scan.run(root);

    std::sort(scan.fileRelative.begin(), scan.fileRelative.end());
    EXPECT_EQ(expected, scan.fileRelative);
    // 20 files of 5 bytes each. A scan that stopped at the first unreadable folder could miss some
    // of them.
    EXPECT_EQ(100, scan.total);
    // Both trees were walked as deep as their paths can be read.
    for (const char* top : {"/a-deep", "/z-deep"}) {
        // Searching backwards from position 0 can match only at the start, so this counts the
        // folders whose relative path begins with top, including top itself.
        const size_t depth = std::count_if(scan.folderRelative.begin(), scan.folderRelative.end(),
                                           [&](const auto& f) { return f.folderPath.rfind(top, 0) == 0; });
        // About 16 levels of 251 characters fit into 4096. The bound is lower because the length
        // of the temporary root also counts.
        EXPECT_GE(depth, 10u) << top;
    }
    // The trees are removed level by level through descriptors, since their deepest folders cannot
    // be named by a full path.
    const int fd = ::open(root.c_str(), O_DIRECTORY | O_CLOEXEC);
    removeRelative(fd, "a-deep");
    removeRelative(fd, "z-deep");
    ::close(fd);
}

} // namespace

} // namespace o_helper_file_test
