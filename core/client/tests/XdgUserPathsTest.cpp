/*
 * Checks how the XDG path table resolves user folders from environment variables, the
 * user-dirs.dirs file and built-in defaults. Each test first arranges its environment, then
 * fetches the table and calls its entries. The fixture saves and clears the variables beforehand
 * and restores them afterwards, because the environment is shared by the whole process.
 */
#include "core/client/XdgUserPaths.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <vector>

namespace xdg_user_paths_test {

namespace {

// Runs each case with its own $HOME and no other XDG variables.
class XdgUserPathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : kVars) {
            const char* v = std::getenv(name);
            // The value is copied before unsetenv, which may invalidate the pointer from getenv.
            // The flag tells an unset variable from one set to an empty text.
            saved.emplace_back(name, v ? std::string(v) : std::string(), v != nullptr);
            ::unsetenv(name);
        }
        ::setenv("HOME", home.path().c_str(), 1);
    }
    void TearDown() override
    {
        for (const auto& [name, value, set] : saved) {
            if (set)
                ::setenv(name, value.c_str(), 1);
            else
                ::unsetenv(name);
        }
    }
    std::string inHome(const std::string& sub) const { return home.path() + "/" + sub; }

    // A test that sets a further variable must add it here, or the value leaks into later tests.
    static constexpr const char* kVars[] = {"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                            "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"};
    std::vector<std::tuple<const char*, std::string, bool>> saved;
    // Built before SetUp runs, so its path is ready for HOME, and removed only after TearDown.
    ovtest::TempDir home;
};

TEST_F(XdgUserPathsTest, withoutUserDirsFileTheFoldersLieUnderHome)
{
    const OSUserPathsApi api = XdgUserPathsApi();
    EXPECT_EQ(api.documents(), inHome("Documents"));
    EXPECT_EQ(api.desktop(), inHome("Desktop"));
    EXPECT_EQ(api.desktopAgain(), inHome("Desktop"));
    EXPECT_EQ(api.download(), inHome("Downloads"));
    EXPECT_EQ(api.movies(), inHome("Videos"));
    EXPECT_EQ(api.home(), home.path());
    EXPECT_EQ(api.genericData(), inHome(".local/share"));
    EXPECT_EQ(api.appData(), inHome(".local/share/Orvan"));
    EXPECT_EQ(api.appLocalDataAgain(), inHome(".local/share/Orvan"));
    EXPECT_EQ(api.genericConfig(), inHome(".config"));
    EXPECT_EQ(api.cache(), inHome(".cache/Orvan"));
    // Without TMPDIR there is a fixed fallback, while the runtime folder has none and comes back
    // empty.
    EXPECT_EQ(api.temp(), "/tmp");
    EXPECT_EQ(api.runtime(), "");
}

TEST_F(XdgUserPathsTest, userDirsFileNamesTheDocumentsFolder)
{
    ::mkdir(inHome(".config").c_str(), 0700);
    ovtest::writeFile(inHome(".config/user-dirs.dirs"), "# written by xdg-user-dirs-update\n"
                                                        "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                                                        "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                                        "XDG_MUSIC_DIR=\"/srv/music\"\n");
    const OSUserPathsApi api = XdgUserPathsApi();
    EXPECT_EQ(api.documents(), inHome("Dokumente"));
    EXPECT_EQ(api.desktop(), inHome("Bureau"));
    // An absolute entry is taken as it stands; only the $HOME prefix of the others is replaced.
    EXPECT_EQ(api.music(), "/srv/music");
    // The file has no pictures key, so this one folder keeps its default.
    EXPECT_EQ(api.pictures(), inHome("Pictures"));
}

TEST_F(XdgUserPathsTest, baseVariablesMoveTheirFoldersAndRelativeOnesAreIgnored)
{
    ovtest::TempDir config;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", "relative/data", 1);
    ::setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    ::setenv("TMPDIR", "/var/tmp", 1);
    ovtest::writeFile(config.file("user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    const OSUserPathsApi api = XdgUserPathsApi();
    EXPECT_EQ(api.config(), config.path() + "/Orvan");
    // The file is found through XDG_CONFIG_HOME, yet $HOME inside it still means the home folder,
    // not the config folder.
    EXPECT_EQ(api.documents(), inHome("Docs"));
    // "relative/data" is not absolute, so the default under home applies.
    EXPECT_EQ(api.genericData(), inHome(".local/share"));
    EXPECT_EQ(api.runtime(), "/run/user/1000");
    EXPECT_EQ(api.temp(), "/var/tmp");
}

TEST_F(XdgUserPathsTest, withoutHomeTheUserFoldersAreEmpty)
{
    ::unsetenv("HOME");
    const OSUserPathsApi api = XdgUserPathsApi();
    // An empty result, rather than "/Documents", shows that no path is built on a missing home.
    EXPECT_EQ(api.documents(), "");
    EXPECT_EQ(api.appData(), "");
}

TEST_F(XdgUserPathsTest, everyEntryIsFilled)
{
    const OSUserPathsApi api = XdgUserPathsApi();
    // Walks the struct as an array, which needs desktop to be its first member and every member to
    // be a PathFn.
    const OSUserPathsApi::PathFn* entries = &api.desktop;
    for (int i = 0; i < 20; ++i)
        EXPECT_NE(entries[i], nullptr) << "entry " << i;
    // Adding or removing an entry stops the build here until this count and the loop bound are
    // adapted.
    static_assert(sizeof(OSUserPathsApi) == 20 * sizeof(OSUserPathsApi::PathFn), "a plain table of 20");
}

} // namespace

} // namespace xdg_user_paths_test
