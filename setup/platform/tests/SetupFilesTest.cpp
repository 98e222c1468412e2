/*
 * Checks the platform helpers for files, the running program, network adapters and the system
 * version. Folder and file cases work in a temporary folder with known content; the others compare
 * the helpers' answers with the machine the test runs on, so they check form and consistency
 * instead of fixed values.
 */
#include "setup/platform/SetupFiles.h"
#include "setup/platform/AdapterList.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <regex>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace setup_files_test {
namespace {

using namespace setup;

namespace {

bool isFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// path is appended to the temporary folder. An entry of absent must not be a folder, though a
// plain file of that name would pass.
struct MakeDirsCase {
    const char* name;
    const char* path;
    bool result;
    std::vector<std::string> folders;
    std::vector<std::string> absent;
};

class MakeDirsTest : public ::testing::TestWithParam<MakeDirsCase> {};

TEST_P(MakeDirsTest, createsEveryFolderBeforeTheLastSlash)
{
    ovtest::TempDir dir;
    // A plain file for the underAFile case, where no folder can be made below it.
    ovtest::writeFile(dir.file("file"), "x");
    EXPECT_EQ(GetParam().result, MakeDirs(dir.path() + "/" + GetParam().path));
    for (const std::string& folder : GetParam().folders)
        EXPECT_TRUE(isFolder(dir.file(folder))) << folder;
    for (const std::string& path : GetParam().absent)
        EXPECT_FALSE(isFolder(dir.file(path))) << path;
}

// What follows the last slash counts as a file name: a/b/file.txt makes a and a/b but not
// file.txt, and a/b/ makes the same two.
INSTANTIATE_TEST_SUITE_P(
    Paths, MakeDirsTest,
    ::testing::Values(MakeDirsCase{"filePath", "a/b/file.txt", true, {"a", "a/b"}, {"a/b/file.txt"}},
                      MakeDirsCase{"trailingSlash", "a/b/", true, {"a", "a/b"}, {}},
                      MakeDirsCase{"existing", "", true, {}, {}},
                      MakeDirsCase{"underAFile", "file/a/x", false, {}, {"file/a"}}),
    [](const auto& info) { return info.param.name; });

TEST(SetupFilesTest, pathWithoutSlashCreatesNothing)
{
    EXPECT_FALSE(MakeDirs("file.txt"));
    EXPECT_FALSE(MakeDirs(""));
}

TEST(SetupFilesTest, readsWholeFiles)
{
    ovtest::TempDir dir;
    // The explicit length 3 keeps the zero byte, at which a plain C string would end; the whole
    // text is 3003 bytes.
    const std::string content = std::string(3000, 'x') + std::string("\0\r\n", 3);
    ovtest::writeFile(dir.file("f"), content);
    std::string text = "old";
    ASSERT_TRUE(ReadFileText(dir.file("f"), text));
    EXPECT_EQ(content, text);
    EXPECT_FALSE(ReadFileText(dir.file("missing"), text));
    EXPECT_FALSE(ReadFileText("", text));
}

TEST(SetupFilesTest, moduleFolderHoldsTheRunningProgram)
{
    std::string folder;
    std::string path;
    ASSERT_TRUE(GetModuleFolder(folder));
    ASSERT_TRUE(GetModulePath(path));
    EXPECT_EQ('/', folder.back());
    // The path must start with the folder and have no further slash after it, so the folder is the
    // program's direct parent.
    EXPECT_EQ(0u, path.rfind(folder, 0));
    EXPECT_EQ(std::string::npos, path.find('/', folder.size()));
    EXPECT_EQ(0, ::access(path.c_str(), X_OK));
}

TEST(SetupFilesTest, adaptersLeaveLoopbackOutAndWriteAddressesInPairs)
{
    std::vector<AdapterInfo> adapters;
    ASSERT_TRUE(GetAdapterList(adapters));
    // On a machine with no adapter but loopback the list may be empty, and the loop then checks
    // nothing.
    for (const AdapterInfo& adapter : adapters) {
        EXPECT_NE("lo", adapter.adapterName);
        EXPECT_FALSE(adapter.adapterName.empty());
        if (adapter.addressLength > 0) {
            EXPECT_TRUE(std::regex_match(adapter.address, std::regex("[0-9a-f]{2}(-[0-9a-f]{2})*")))
                << adapter.address;
            // Two digits for each byte and a dash between bytes: 6 bytes give 6 * 3 - 1 = 17
            // characters.
            EXPECT_EQ(adapter.addressLength * 3 - 1, adapter.address.size());
        }
        for (const AddressEntry& ip : adapter.ipAddresses)
            EXPECT_TRUE(std::regex_match(ip.address, std::regex("[0-9]+(\\.[0-9]+){3}"))) << ip.address;
    }
}

TEST(SetupFilesTest, osVersionComesFromTheKernelRelease)
{
    utsname name{};
    ASSERT_EQ(0, ::uname(&name));
    int major = -1, minor = -1, build = -1;
    GetOsVersion(major, minor, build);
    // Just a prefix is compared, since a release such as 6.1.0-13 goes on after the third number.
    const std::string expected =
        std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build);
    EXPECT_EQ(0u, std::string(name.release).rfind(expected, 0)) << name.release;
}

} // namespace

} // namespace
} // namespace setup_files_test
