/*
 * Checks how the product code, the file list and the total file size are read from a real package
 * file. Each test starts from a small client package built in a temporary folder, then alters its
 * tables with SQL or a table import to reach one special case. The readers get only the package
 * path, so an alteration must be complete before they are called.
 */
#include "setup/platform/MsiPackage.h"

#include "testing/TempDir.h"
#include "testing/upgrade/ToolRun.h"

#include <gtest/gtest.h>

namespace msi_package_test {
namespace {

using namespace setup;

namespace {

const std::string kProductCode = ovtest::kClientProductCode;

class MsiPackageTest : public ::testing::Test {
protected:
    // Runs before each test on a new fixture, so tables altered in one test do not carry over. A
    // failed assertion here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(ovtest::buildClientPackage(dir.path(), "client")); // files of 6 and 3 bytes
    }
    // The name must match the "client" given to buildClientPackage, which is where the package is
    // expected.
    std::string package() const { return dir.file("client.msi"); }
    // The File table again, with a FileSize column that takes NULL.
    bool rebuildFileTable(const std::vector<std::string>& inserts)
    {
        // The old table has to go before one of the same name can be created. Inserts must fill
        // File, Component_, FileName and Sequence, which are NOT NULL; the other columns may be
        // left out.
        std::vector<std::string> queries{
            "DROP TABLE `File`",
            "CREATE TABLE `File` (`File` CHAR(72) NOT NULL, `Component_` CHAR(72) NOT NULL, `FileName` "
            "CHAR(255) NOT NULL, `FileSize` LONG, `Version` CHAR(72), `Language` CHAR(20), `Attributes` "
            "SHORT, `Sequence` LONG NOT NULL PRIMARY KEY `File`)"};
        // The rows follow the CREATE; with no inserts the package keeps an empty File table.
        queries.insert(queries.end(), inserts.begin(), inserts.end());
        return ovtest::alterPackage(package(), queries);
    }

    ovtest::TempDir dir;
};

TEST_F(MsiPackageTest, readsTheProductCode)
{
    std::string code;
    ASSERT_TRUE(ReadPackageProductCode(package(), code));
    EXPECT_EQ(kProductCode, code);
}

TEST_F(MsiPackageTest, findsTheProductCodeInAnyLetterCase)
{
    const std::string other = "{99999999-2222-3333-4444-555555555555}";
    // The original row is deleted first, so only the oddly cased name is left to be found.
    ASSERT_TRUE(ovtest::alterPackage(
        package(), {"DELETE FROM `Property` WHERE `Property` = 'ProductCode'",
                    "INSERT INTO `Property` (`Property`, `Value`) VALUES ('productCODE', '" + other + "')"}));
    std::string code;
    ASSERT_TRUE(ReadPackageProductCode(package(), code));
    EXPECT_EQ(other, code);
}

TEST_F(MsiPackageTest, failsWithoutProductCodeOrPackage)
{
    ASSERT_TRUE(ovtest::alterPackage(package(), {"DELETE FROM `Property` WHERE `Property` = 'ProductCode'"}));
    // The preset value shows that a failed read leaves the caller's string untouched.
    std::string code = "kept";
    EXPECT_FALSE(ReadPackageProductCode(package(), code));
    EXPECT_FALSE(ReadPackageProductCode(dir.file("missing.msi"), code));
    EXPECT_FALSE(ReadPackageProductCode("", code));
    EXPECT_EQ("kept", code);
}

TEST_F(MsiPackageTest, listsFilesRelativeToTheInstallFolder)
{
    // The stale entry must be gone afterwards: the list is replaced, not appended to.
    std::vector<std::string> files{"stale"};
    ASSERT_TRUE(ListPackageFiles(package(), files));
    EXPECT_EQ((std::vector<std::string>{"Orvan", "config/app.cfg"}), files);
}

TEST_F(MsiPackageTest, takesTheLongNameOfShortLongPairs)
{
    // The new row keeps the key CONFIG, so the CFG component still leads to this folder. Of each
    // name the part after the bar counts, which turns CONFIG~1|configuration and
    // SETTIN~1.CFG|settings.cfg into configuration/settings.cfg.
    ASSERT_TRUE(ovtest::alterPackage(
        package(), {"DELETE FROM `Directory` WHERE `Directory` = 'CONFIG'",
                    "INSERT INTO `Directory` (`Directory`, `Directory_Parent`, `DefaultDir`) VALUES "
                    "('CONFIG', 'TARGETDIR', 'CONFIG~1|configuration')"}));
    ASSERT_TRUE(rebuildFileTable({"INSERT INTO `File` (`File`, `Component_`, `FileName`, `FileSize`, "
                                  "`Sequence`) VALUES ('A', 'CFG', 'SETTIN~1.CFG|settings.cfg', 5, 1)"}));
    std::vector<std::string> files;
    ASSERT_TRUE(ListPackageFiles(package(), files));
    EXPECT_EQ((std::vector<std::string>{"configuration/settings.cfg"}), files);
}

// The component key comes from the package: it is a bound value, so a key
// that is SQL of its own matches no component.
TEST_F(MsiPackageTest, componentKeyNeverBecomesQueryText)
{
    // The import text holds column names, column types, then the table name with its key, followed
    // by tab-separated rows. The quotes in the component key need no escaping here.
    ovtest::writeFile(dir.file("File.idt"), "File\tComponent_\tFileName\tFileSize\tVersion\tLanguage\t"
                                            "Attributes\tSequence\ns72\ts72\tl255\ti4\tS72\tS20\tI2\ti4\n"
                                            "File\tFile\nEVIL\tX' OR '1'='1\tevil.txt\t5\t\t\t512\t1\n");
    ASSERT_EQ(0, ovtest::runTool({"msibuild", package(), "-i", dir.file("File.idt")}));
    std::vector<std::string> files;
    // Pasted into a quoted condition, the key would read 'X' OR '1'='1' and be true for any
    // component, so evil.txt could be listed.
    EXPECT_FALSE(ListPackageFiles(package(), files));
    EXPECT_TRUE(files.empty());
}

TEST_F(MsiPackageTest, refusesNamesThatLeaveTheFolder)
{
    // The second name is harmless before the bar, but its long part is "..", which would climb out
    // of the folder.
    ASSERT_TRUE(rebuildFileTable({"INSERT INTO `File` (`File`, `Component_`, `FileName`, `FileSize`, "
                                  "`Sequence`) VALUES ('A', 'MAIN', 'Orvan', 6, 1)",
                                  "INSERT INTO `File` (`File`, `Component_`, `FileName`, `FileSize`, "
                                  "`Sequence`) VALUES ('B', 'MAIN', 'X|..', 6, 2)"}));
    std::vector<std::string> files;
    EXPECT_FALSE(ListPackageFiles(package(), files));
    // Names accepted before the refused one stay in the list, so callers have to go by the return
    // value.
    EXPECT_EQ((std::vector<std::string>{"Orvan"}), files);
}

TEST_F(MsiPackageTest, sumsFileSizesSkippingNull)
{
    EXPECT_EQ(9, SumPackageFileSizes(package()));
    // Row B leaves out FileSize and so holds NULL; it adds nothing, and 6 + 3 still gives 9.
    ASSERT_TRUE(rebuildFileTable({"INSERT INTO `File` (`File`, `Component_`, `FileName`, `FileSize`, "
                                  "`Sequence`) VALUES ('A', 'MAIN', 'Orvan', 6, 1)",
                                  "INSERT INTO `File` (`File`, `Component_`, `FileName`, `Sequence`) "
                                  "VALUES ('B', 'CFG', 'extra.txt', 2)",
                                  "INSERT INTO `File` (`File`, `Component_`, `FileName`, `FileSize`, "
                                  "`Sequence`) VALUES ('C', 'CFG', 'app.cfg', 3, 3)"}));
    EXPECT_EQ(9, SumPackageFileSizes(package()));
    // A package that can't be read also gives 0, so the sum alone does not reveal a failure.
    EXPECT_EQ(0, SumPackageFileSizes(dir.file("missing.msi")));
}

TEST_F(MsiPackageTest, packageWithoutFilesListsNothing)
{
    ASSERT_TRUE(rebuildFileTable({}));
    std::vector<std::string> files;
    // An empty File table counts as a failure, not as a successful empty list.
    EXPECT_FALSE(ListPackageFiles(package(), files));
    EXPECT_FALSE(ListPackageFiles(dir.file("missing.msi"), files));
}

} // namespace

} // namespace
} // namespace msi_package_test
