/*
 * Compares the location functions with what Qt gives for the same places, and checks the product's
 * own folder below the documents folder. The fixture first points HOME at a temporary folder and
 * removes two XDG settings, so the paths under home do not depend on the user's account and
 * folders are made in the temporary one. The getters must follow the environment as it is at the
 * call, since HOME changes from test to test.
 */
#include "client/framework/StandardLocations.h"
#include "client/framework/UserFolders.h"
#include "client/framework/VersionResource.h"

#include "testing/TempDir.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace standard_locations_test {

namespace {

class StandardLocationsTest : public ::testing::Test {
protected:
    // Inherited settings could lead away from the temporary home. Without XDG_CONFIG_HOME Qt looks
    // for the user's folder list in .config under HOME, finds none there and falls back to names
    // such as Documents.
    void SetUp() override
    {
        ::setenv("HOME", home.path().c_str(), 1);
        ::unsetenv("XDG_DOCUMENTS_DIR");
        ::unsetenv("XDG_CONFIG_HOME");
    }
    std::string under(const char* sub) const { return home.path() + "/" + sub; }

    // The framework makes a new fixture object for each test, so each starts with an empty home of
    // its own.
    ovtest::TempDir home;
};

// The getter is called inside the test, after SetUp; a path stored here would have been worked out
// under the old HOME.
struct LocationCase {
    const char* name;
    std::function<std::string()> getter;
    QStandardPaths::StandardLocation location;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base.
class StandardLocationsGetterTest : public StandardLocationsTest,
                                    public ::testing::WithParamInterface<LocationCase> {};

TEST_P(StandardLocationsGetterTest, getterReadsItsOwnLocation)
{
    const LocationCase& c = GetParam();
    // Both sides are asked under the same environment, so this holds also for places outside HOME,
    // such as the temporary folder.
    EXPECT_EQ(QStandardPaths::writableLocation(c.location).toStdString(), c.getter());
    EXPECT_EQ(c.getter(), writableLocation(c.location));
}

// The data and appLocalData getters are both expected to give AppLocalDataLocation.
INSTANTIATE_TEST_SUITE_P(
    StandardLocationsTest, StandardLocationsGetterTest,
    ::testing::Values(
        LocationCase{"desktop", desktopLocation, QStandardPaths::DesktopLocation},
        LocationCase{"documents", documentsLocation, QStandardPaths::DocumentsLocation},
        LocationCase{"fonts", fontsLocation, QStandardPaths::FontsLocation},
        LocationCase{"applications", applicationsLocation, QStandardPaths::ApplicationsLocation},
        LocationCase{"music", musicLocation, QStandardPaths::MusicLocation},
        LocationCase{"movies", moviesLocation, QStandardPaths::MoviesLocation},
        LocationCase{"pictures", picturesLocation, QStandardPaths::PicturesLocation},
        LocationCase{"temp", tempLocation, QStandardPaths::TempLocation},
        LocationCase{"home", homeLocation, QStandardPaths::HomeLocation},
        LocationCase{"data", dataLocation, QStandardPaths::AppLocalDataLocation},
        LocationCase{"cache", cacheLocation, QStandardPaths::CacheLocation},
        LocationCase{"genericData", genericDataLocation, QStandardPaths::GenericDataLocation},
        LocationCase{"config", configLocation, QStandardPaths::ConfigLocation},
        LocationCase{"download", downloadLocation, QStandardPaths::DownloadLocation},
        LocationCase{"genericCache", genericCacheLocation, QStandardPaths::GenericCacheLocation},
        LocationCase{"genericConfig", genericConfigLocation, QStandardPaths::GenericConfigLocation},
        LocationCase{"appData", appDataLocation, QStandardPaths::AppDataLocation},
        LocationCase{"appLocalData", appLocalDataLocation, QStandardPaths::AppLocalDataLocation},
        LocationCase{"appConfig", appConfigLocation, QStandardPaths::AppConfigLocation}),
    [](const auto& info) { return std::string(info.param.name); });

// Here the paths are spelled out, while the cases above only compare with Qt's answer.
TEST_F(StandardLocationsTest, userFoldersFollowHome)
{
    EXPECT_EQ(home.path(), homeLocation());
    EXPECT_EQ(under("Documents"), documentsLocation());
    EXPECT_EQ(under("Desktop"), desktopLocation());
}

TEST_F(StandardLocationsTest, productSubFolderLiesUnderTheDocumentsFolderAndIsMadeWhenAsked)
{
    // The name is part of the expected path, so another name stops the test here and not at a path
    // comparison.
    ASSERT_EQ("Orvan", productInternalName());
    const std::string expected = under("Documents/Orvan/Shortcut");
    // Asked with false first: the path is given but nothing is made, which could not be seen once
    // the call with true has made the folder.
    EXPECT_EQ(expected, productSubDir("Shortcut", false).string());
    EXPECT_FALSE(QDir(QString::fromStdString(expected)).exists());
    // The new home has no Documents folder yet, so the folders above Shortcut have to be made as
    // well.
    EXPECT_EQ(expected, productSubDir("Shortcut", true).string());
    EXPECT_TRUE(QDir(QString::fromStdString(expected)).exists());
}

} // namespace

} // namespace standard_locations_test
