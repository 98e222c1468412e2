/*
 * Runs the free file-system functions on real files and folders in a temporary directory. Most
 * failures are checked twice, by the returned value and by the errno value placed in an optional
 * error_code. The rename, replace and copy tests pin which calls may overwrite an existing target
 * and what is left of the source. The tests of the working folder change state shared by the whole
 * process, so they save it first and put it back at the end.
 */
#include "common/util/FsOperations.h"

#include "testing/StdoutCapture.h"
#include "testing/TempDir.h"
#include "testing/TestSelection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs_operations_test {

namespace {

namespace fs = OHelper::fs;
using ovtest::TempDir;

TEST(FsOperationsTest, existenceQueries)
{
    TempDir dir;
    ovtest::writeFile(dir.file("f"), "x");
    const fs::path file(dir.file("f"));
    const fs::path folder(dir.path());
    const fs::path missing(dir.file("missing"));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(fs::exists_file(file));
    EXPECT_FALSE(fs::exists_directory(file));
    EXPECT_TRUE(fs::exists_directory(folder));
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_TRUE(fs::is_directory(folder));
    std::error_code ec;
    EXPECT_FALSE(fs::is_directory(missing, &ec));
    EXPECT_EQ(ENOENT, ec.value());
    EXPECT_TRUE(fs::is_not_found_errno(ENOENT));
    // ENOTDIR arises when a path leads through a plain file, as in f/x, so nothing can exist there
    // either.
    EXPECT_TRUE(fs::is_not_found_errno(ENOTDIR));
    EXPECT_FALSE(fs::is_not_found_errno(EACCES));
}

TEST(FsOperationsTest, createDirectoriesMakesMissingParents)
{
    TempDir dir;
    const fs::path deep(dir.file("a/b/c"));
    EXPECT_TRUE(fs::create_directories(deep));
    EXPECT_TRUE(fs::exists_directory(deep));
    // An existing folder counts as success here, while create_directory for a single level reports
    // EEXIST below.
    EXPECT_TRUE(fs::create_directories(deep));
    std::error_code ec;
    EXPECT_FALSE(fs::create_directory(deep, &ec));
    EXPECT_EQ(EEXIST, ec.value());
}

TEST(FsOperationsTest, createDirectoriesFailsOverAFile)
{
    TempDir dir;
    ovtest::writeFile(dir.file("f"), "x");
    // The capture must begin before the failing call, because the message goes to standard output.
    ovtest::StdoutCapture capture;
    EXPECT_FALSE(fs::create_directories(fs::path(dir.file("f/sub"))));
    EXPECT_NE(std::string::npos, capture.take().find("create directory '" + dir.file("f/sub")));
    // The path exists but is a file, so the success given to an existing folder must not apply.
    EXPECT_FALSE(fs::create_directories(fs::path(dir.file("f"))));
}

TEST(FsOperationsTest, renameNeverReplacesTheTarget)
{
    TempDir dir;
    ovtest::writeFile(dir.file("a"), "A");
    ovtest::writeFile(dir.file("b"), "B");
    std::error_code ec;
    // The plain POSIX rename would silently replace b; this one must refuse and leave both files
    // as they were.
    EXPECT_FALSE(fs::rename(fs::path(dir.file("a")), fs::path(dir.file("b")), &ec));
    EXPECT_EQ(EEXIST, ec.value());
    EXPECT_EQ("B", ovtest::readFile(dir.file("b")));
    EXPECT_TRUE(fs::rename(fs::path(dir.file("a")), fs::path(dir.file("c")), &ec));
    // The same ec still held EEXIST from the refused call, so success has to clear it.
    EXPECT_FALSE(ec);
    EXPECT_EQ("A", ovtest::readFile(dir.file("c")));
    EXPECT_FALSE(ovtest::fileExists(dir.file("a")));
}

TEST(FsOperationsTest, renameAcrossFileSystemsCopiesAndDeletes)
{
    TempDir dir;
    struct stat here {};
    struct stat shm {};
    // Equal device numbers mean one file system, where the rename would never take the copying
    // path.
    if (::stat(dir.path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev)
        GTEST_SKIP() << "no second file system at hand";
    // The process id keeps parallel runs apart. This file lies outside the temporary folder, so
    // the test unlinks it itself.
    const std::string target = "/dev/shm/orvan-rename-" + std::to_string(::getpid());
    ovtest::writeFile(dir.file("a"), "moved");
    ovtest::writeFile(target, "existing");
    // The refusal to overwrite must also hold on the copying path. The target is then removed to
    // free the name for the successful move.
    EXPECT_FALSE(fs::rename(fs::path(dir.file("a")), fs::path(target)));
    EXPECT_EQ("existing", ovtest::readFile(target));
    ::unlink(target.c_str());
    EXPECT_TRUE(fs::rename(fs::path(dir.file("a")), fs::path(target)));
    EXPECT_EQ("moved", ovtest::readFile(target));
    EXPECT_FALSE(ovtest::fileExists(dir.file("a")));
    ::unlink(target.c_str());
}

TEST(FsOperationsTest, replaceFileMovesOverAnExistingFile)
{
    TempDir dir;
    ovtest::writeFile(dir.file("new"), "fresh");
    ovtest::writeFile(dir.file("target"), "stale");
    EXPECT_TRUE(fs::replace_file(fs::path(dir.file("new")), fs::path(dir.file("target"))));
    EXPECT_EQ("fresh", ovtest::readFile(dir.file("target")));
    EXPECT_FALSE(ovtest::fileExists(dir.file("new")));
    std::error_code ec;
    // The first call has moved the source away, so repeating it fails with ENOENT and leaves the
    // target alone.
    EXPECT_FALSE(fs::replace_file(fs::path(dir.file("new")), fs::path(dir.file("target")), &ec));
    EXPECT_EQ(ENOENT, ec.value());
}

TEST(FsOperationsTest, partialPathIsAFreshNameBesideTheFile)
{
    TempDir dir;
    const std::string a = fs::partial_path(dir.file("photo.png"));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // the new name lies in the same folder as the file.
    EXPECT_EQ(0u, a.rfind(dir.file("photo.png."), 0)) << a;
    EXPECT_EQ(".part", a.substr(a.size() - 5));
    // Two calls for one file must differ, or two writers would share a partial file.
    EXPECT_NE(a, fs::partial_path(dir.file("photo.png")));
    // A name at the system's limit is cut, between characters, to make room.
    std::string longName;
    // Growing by 3 bytes, the name stops at 252. That leaves 3 bytes up to 255, too few even for
    // the 5 of the suffix.
    while (longName.size() < 250)
        longName += "\xe5\x90\x8d"; // a three-byte character
    // Drops the folder and its slash, since the limit applies to the single name.
    const std::string name = fs::partial_path(dir.file(longName)).substr(dir.path().size() + 1);
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ(name.size() - 5, name.find(".part"));
    // The first dot follows the kept characters of 3 bytes each, so a remainder would mean that a
    // character was split.
    EXPECT_EQ(0u, name.find('.') % 3) << name;
}

TEST(FsOperationsTest, copyFileHonoursFailIfExists)
{
    TempDir dir;
    ovtest::writeFile(dir.file("a"), "new content");
    ovtest::writeFile(dir.file("b"), "old");
    std::error_code ec;
    // With true an existing target is an error; with false, further down, it is overwritten.
    EXPECT_FALSE(fs::copy_file(fs::path(dir.file("a")), fs::path(dir.file("b")), true, &ec));
    EXPECT_EQ(EEXIST, ec.value());
    EXPECT_EQ("old", ovtest::readFile(dir.file("b")));
    EXPECT_TRUE(fs::copy_file(fs::path(dir.file("a")), fs::path(dir.file("b")), false));
    EXPECT_EQ("new content", ovtest::readFile(dir.file("b")));
    EXPECT_TRUE(fs::copy_file(fs::path(dir.file("a")), fs::path(dir.file("c")), true));
    EXPECT_EQ("new content", ovtest::readFile(dir.file("c")));
}

TEST(FsOperationsTest, copyOntoItselfKeepsTheFile)
{
    TempDir dir;
    ovtest::writeFile(dir.file("a"), "keep me");
    // Overwriting is allowed here, yet truncating the target first would destroy the source, so
    // the copy must be refused.
    EXPECT_FALSE(fs::copy_file(fs::path(dir.file("a")), fs::path(dir.file("a")), false));
    EXPECT_EQ("keep me", ovtest::readFile(dir.file("a")));
}

TEST(FsOperationsTest, copyOfAMissingFileCreatesNothing)
{
    TempDir dir;
    std::error_code ec;
    // The missing source has to be noticed before the target is created, or an empty file would
    // stay behind.
    EXPECT_FALSE(fs::copy_file(fs::path(dir.file("none")), fs::path(dir.file("b")), false, &ec));
    EXPECT_EQ(ENOENT, ec.value());
    EXPECT_FALSE(ovtest::fileExists(dir.file("b")));
}

TEST(FsOperationsTest, removeFilesAndEmptyDirectories)
{
    TempDir dir;
    ovtest::writeFile(dir.file("f"), "x");
    ASSERT_TRUE(fs::create_directory(fs::path(dir.file("d"))));
    EXPECT_TRUE(fs::remove(fs::path(dir.file("f"))));
    EXPECT_FALSE(fs::remove(fs::path(dir.file("f"))));
    EXPECT_TRUE(fs::remove_directory(fs::path(dir.file("d"))));
    EXPECT_FALSE(fs::exists(fs::path(dir.file("d"))));
}

TEST(FsOperationsTest, sizeTimesAndResize)
{
    TempDir dir;
    const fs::path file(dir.file("f"));
    ovtest::writeFile(dir.file("f"), "12345");
    EXPECT_EQ(5u, fs::file_size(file));
    EXPECT_TRUE(fs::resize_file(file, 2));
    EXPECT_EQ("12", ovtest::readFile(dir.file("f")));
    // Resizing works both ways: 5 bytes were cut to 2, and now the file grows to 10.
    EXPECT_TRUE(fs::resize_file(file, 10));
    EXPECT_EQ(10u, fs::file_size(file, false));
    EXPECT_TRUE(fs::set_file_time(file, 1'000'000'000));
    EXPECT_EQ(1'000'000'000, fs::last_write_time(file));
    // Folders must work too, though they cannot be opened for writing as files can.
    EXPECT_TRUE(fs::set_file_time(fs::path(dir.path()), 1'100'000'000));
    EXPECT_EQ(1'100'000'000, fs::last_write_time(fs::path(dir.path())));
}

TEST(FsOperationsTest, missingFileHasNoSizeOrTime)
{
    TempDir dir;
    const fs::path missing(dir.file("missing"));
    // Here -1 means no time. The size has no such marker: 0 alone does not tell a missing file
    // from an empty one.
    EXPECT_EQ(-1, fs::last_write_time(missing));
    EXPECT_EQ(0u, fs::file_size(missing));
    EXPECT_FALSE(fs::resize_file(missing, 3));
    EXPECT_FALSE(fs::open_close(missing));
    const fs::space_info none = fs::space(missing);
    EXPECT_EQ(0u, none.capacity);
    const fs::space_info some = fs::space(fs::path(dir.path()));
    EXPECT_GT(some.capacity, 0u);
    EXPECT_LE(some.available, some.capacity);
}

TEST(FsOperationsTest, workingFolderAndRealpath)
{
    TempDir dir;
    // Saved for the last line; otherwise later tests would run from a temporary folder that may be
    // gone.
    const fs::path before = fs::current_path();
    const fs::path initial = fs::initial_path();
    ASSERT_TRUE(fs::set_current_path(fs::path(dir.path())));
    EXPECT_EQ(fs::path(dir.path()), fs::current_path());
    EXPECT_EQ(initial, fs::initial_path()); // kept from the first call
    // None of x, y or z exists, so the path is resolved as text: it is joined to the working
    // folder, the single dot is dropped and y is cancelled by the dots after it.
    EXPECT_EQ(fs::path(dir.path() + "/x/z"), fs::realpath(fs::path("x/./y/../z")));
    EXPECT_EQ("/a/c", fs::realpath(fs::path("/a/b/../c")).string());
    // At the root there is no parent to drop, so the result stays at the root.
    EXPECT_EQ("/", fs::realpath(fs::path("/..")).string());
    ASSERT_TRUE(fs::set_current_path(before));
}

TEST(FsOperationsTest, moduleDirIsTheExecutable)
{
    // Despite its name this yields the path of the executable itself, not its folder; the change
    // of folder below therefore ends in its parent_path.
    const fs::path exe = fs::module_dir();
    EXPECT_TRUE(exe.is_absolute());
    EXPECT_EQ(ovtest::programPath(), exe.string());
    EXPECT_TRUE(fs::exists_file(exe));
    const fs::path before = fs::current_path();
    ASSERT_TRUE(fs::set_current_path_to_module_dir());
    EXPECT_EQ(exe.parent_path(), fs::current_path());
    fs::set_current_path(before);
}

TEST(FsOperationsTest, makeSubdirCreatesAndReturnsTheJoinedText)
{
    TempDir dir;
    // Both levels, user and images, are missing and have to be created.
    const std::string made = fs::make_subdir(fs::path(dir.path()), "user/images");
    EXPECT_EQ(dir.path() + "/user/images", made);
    EXPECT_TRUE(fs::exists_directory(fs::path(made)));
}

} // namespace

} // namespace fs_operations_test
