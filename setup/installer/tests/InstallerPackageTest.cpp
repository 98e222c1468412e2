// The package the installer carries against the program folder that the build
// makes (and make run uses): the same runtime files, from the one list.
#include "setup/platform/MsiPackage.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace installer_package_test {
namespace {

std::string buildFolder()
{
    const char* folder = std::getenv("ORVAN_TEST_BINARY_DIR");
    return folder ? folder : ".";
}

// "<path>|<file>" lines of the build's runtime list: the paths.
std::set<std::string> runtimeList()
{
    std::istringstream lines(ovtest::readFile(buildFolder() + "/setup/installer/runtime-files.txt"));
    std::set<std::string> paths;
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty())
            paths.insert(line.substr(0, line.find('|')));
    return paths;
}

// The files below folder, by relative path.
void listFiles(const std::string& folder, const std::string& prefix, std::set<std::string>& files)
{
    for (const std::string& name : ovtest::listFolder(folder)) {
        struct stat st {};
        if (::lstat((folder + "/" + name).c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            listFiles(folder + "/" + name, prefix + name + "/", files);
        else
            files.insert(prefix + name);
    }
}

TEST(InstallerPackageTest, carriesExactlyTheProgramFoldersRuntimeFiles)
{
    std::vector<std::string> listed;
    ASSERT_TRUE(setup::ListPackageFiles(buildFolder() + "/setup/installer/OrvanClient.msi", listed));
    const std::set<std::string> packaged(listed.begin(), listed.end());
    EXPECT_EQ(listed.size(), packaged.size());
    EXPECT_EQ(runtimeList(), packaged);
}

// What an installed client needs to sign in, update and migrate.
TEST(InstallerPackageTest, theRuntimeListHoldsWhatTheClientNeeds)
{
    const std::set<std::string> runtime = runtimeList();
    for (const char* path :
         {"Orvan", "ovupd", "OrvanMigrate", "libOrvanCore.so", "libOrvanSdk.so", "libRichCore.so",
          "libOrvanMedia.so", "config/app.cfg", "config/appcfg.json", "1000.db3", "1001.db3", "1002.db3",
          "lwswap.db3", "Resource/Default.rdb", "Resource/Res.rdb", "Misc/Sound/msg.wav",
          "templates/index.html", "translation/LogIn_zh_CN.qm"})
        EXPECT_EQ(1u, runtime.count(path)) << path;
}

// Every file the build puts beside the programs is a runtime file, except the
// development programs: a new one cannot be left out of the package unseen.
TEST(InstallerPackageTest, theProgramFolderHoldsNothingElse)
{
    std::set<std::string> files;
    listFiles(buildFolder() + "/bin", "", files);
    const std::set<std::string> runtime = runtimeList();
    for (const std::string& file : files) {
        const bool development = file == "orvan-devserver" || file == "OrvanSetup";
        EXPECT_TRUE(development || runtime.count(file) == 1u)
            << file << " is in bin/ but not in the runtime list";
    }
}

} // namespace
} // namespace installer_package_test
