#include "common/util/OHelperFile.h"

#include "common/util/FsOperations.h"
#include "testing/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using ovtest::TempDir;

TEST(OHelperFileTest, pathTexts)
{
    EXPECT_EQ("/a/b", OHelper::GetParentPath("/a/b/c.txt"));
    EXPECT_EQ("c.txt", OHelper::GetFileName("/a/b/c.txt"));
    EXPECT_EQ(".txt", OHelper::GetFileExt("/a/b/c.txt"));
    EXPECT_EQ("", OHelper::GetFileExt("/a/b/c"));
    EXPECT_EQ(OHelper::fs::module_dir().string(), OHelper::GetModuleDir());
}

TEST(OHelperFileTest, existenceAndSize)
{
    TempDir dir;
    ovtest::writeFile(dir.file("f"), "abc");
    EXPECT_TRUE(OHelper::IsFileExist(dir.file("f")));
    EXPECT_FALSE(OHelper::IsDirExist(dir.file("f")));
    EXPECT_TRUE(OHelper::IsDirExist(dir.path()));
    EXPECT_FALSE(OHelper::IsFileExist(dir.path()));
    EXPECT_EQ(3u, OHelper::GetFileSize(dir.file("f")));
    EXPECT_GT(OHelper::GetFreeSpace(dir.path()), 0u);
}

TEST(OHelperFileTest, createDirsResults)
{
    TempDir dir;
    EXPECT_EQ(1, OHelper::CreateDirs(nullptr));
    EXPECT_EQ(0, OHelper::CreateDirs(dir.file("x/y").c_str()));
    EXPECT_TRUE(OHelper::IsDirExist(dir.file("x/y")));
    ovtest::writeFile(dir.file("x/y/keep"), "k");
    EXPECT_EQ(0, OHelper::CreateDirs(dir.file("x/y").c_str()));
    EXPECT_TRUE(OHelper::IsFileExist(dir.file("x/y/keep")));
    EXPECT_EQ(1, OHelper::CreateDirs(dir.file("x/y/keep/z").c_str()));
}

TEST(OHelperFileTest, copyReplacesAndRemoveDeletes)
{
    TempDir dir;
    ovtest::writeFile(dir.file("a"), "A");
    ovtest::writeFile(dir.file("b"), "B");
    EXPECT_TRUE(OHelper::FileCopy(dir.file("a"), dir.file("b")));
    EXPECT_EQ("A", ovtest::readFile(dir.file("b")));
    EXPECT_TRUE(OHelper::RemoveFile(dir.file("b")));
    EXPECT_FALSE(OHelper::IsFileExist(dir.file("b")));
    EXPECT_FALSE(OHelper::RemoveFile(dir.file("b")));
}

TEST(OHelperFileTest, removeDirCountsEntries)
{
    TempDir dir;
    OHelper::CreateDirs(dir.file("t/sub").c_str());
    ovtest::writeFile(dir.file("t/a"), "a");
    ovtest::writeFile(dir.file("t/sub/b"), "b");
    uint64_t count = 99;
    EXPECT_TRUE(OHelper::RemoveDir(dir.file("t"), &count));
    EXPECT_EQ(4u, count); // t, t/sub, t/a, t/sub/b
    EXPECT_FALSE(OHelper::IsDirExist(dir.file("t")));
    EXPECT_TRUE(OHelper::RemoveDir(dir.file("t"), &count));
    EXPECT_EQ(0u, count);
    EXPECT_TRUE(OHelper::RemoveDir(dir.file("never")));
}

TEST(OHelperFileTest, listDirectoryDoesNotDescend)
{
    TempDir dir;
    OHelper::CreateDirs(dir.file("sub").c_str());
    ovtest::writeFile(dir.file("a"), "a");
    ovtest::writeFile(dir.file("sub/b"), "b");
    EXPECT_EQ(std::vector<std::string>{dir.file("a")}, OHelper::ListDirectory(dir.path()));
}

TEST(OHelperFileTest, shortPathIsTheTextItself)
{
    std::string out;
    OHelper::GetShortPath("/a/long folder name/file.txt", out);
    EXPECT_EQ("/a/long folder name/file.txt", out);
    OHelper::GetShortPath("file.txt", out);
    EXPECT_EQ("file.txt", out);
}

TEST(OHelperFileTest, fileInfoOfFilesOnly)
{
    TempDir dir;
    ovtest::writeFile(dir.file(".secret"), "12345");
    OHelper::fs::set_file_time(OHelper::fs::path(dir.file(".secret")), 1'500'000'000);
    OHelper::fs::stcFileInfo info;
    ASSERT_TRUE(OHelper::fs::GetFileInfo(dir.file(".secret"), info));
    EXPECT_EQ(dir.file(".secret"), info.filePath);
    EXPECT_EQ(5, info.fileSize);
    EXPECT_EQ(1'500'000'000, info.modifyTime);
    EXPECT_TRUE(info.hidden);

    OHelper::fs::stcFileInfo untouched;
    untouched.fileSize = 7;
    EXPECT_FALSE(OHelper::fs::GetFileInfo(dir.path(), untouched));
    EXPECT_FALSE(OHelper::fs::GetFileInfo(dir.file("missing"), untouched));
    EXPECT_EQ(7, untouched.fileSize);
    EXPECT_EQ("", untouched.filePath);
}

TEST(OHelperFileTest, scanFolderWalksEverything)
{
    TempDir dir;
    const std::string root = dir.file("root");
    OHelper::CreateDirs((root + "/.cache/x").c_str());
    ovtest::writeFile(root + "/a.txt", "aaa");
    ovtest::writeFile(root + "/.cache/x/b.bin", "bbbbb");
    std::vector<OHelper::fs::stcFileInfo> files;
    std::vector<OHelper::fs::stcFolderInfo> folders;
    std::vector<std::string> fileRelative;
    std::vector<OHelper::fs::stcFolderInfo> folderRelative;
    int64_t total = 10;
    OHelper::ScanFolder(root, files, folders, fileRelative, folderRelative, total);

    EXPECT_EQ(18, total);
    ASSERT_EQ(2u, files.size());
    ASSERT_EQ(2u, folders.size());
    std::sort(fileRelative.begin(), fileRelative.end());
    EXPECT_EQ((std::vector<std::string>{"/.cache/x/b.bin", "/a.txt"}), fileRelative);
    std::vector<std::string> folderTexts;
    for (const auto& f : folderRelative)
        folderTexts.push_back(f.folderPath);
    std::sort(folderTexts.begin(), folderTexts.end());
    EXPECT_EQ((std::vector<std::string>{"/.cache", "/.cache/x"}), folderTexts);
    for (const auto& f : folders)
        EXPECT_EQ(f.folderPath == root + "/.cache", f.hidden) << f.folderPath;
}

TEST(OHelperFileTest, scanOfAMissingFolderChangesNothing)
{
    TempDir dir;
    std::vector<OHelper::fs::stcFileInfo> files(1);
    std::vector<OHelper::fs::stcFolderInfo> folders;
    std::vector<std::string> fileRelative;
    std::vector<OHelper::fs::stcFolderInfo> folderRelative;
    int64_t total = 5;
    OHelper::ScanFolder(dir.file("none"), files, folders, fileRelative, folderRelative, total);
    EXPECT_EQ(1u, files.size());
    EXPECT_EQ(5, total);
}

} // namespace
