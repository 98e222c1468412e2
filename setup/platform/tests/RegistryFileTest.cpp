/*
 * Checks a registry kept in an INI file: values and keys are written through one RegistryFile in a
 * temporary folder and read back by the same object or by a second one on the same path. The cases
 * cover lookup, separators inside names and values, the length limit, deletion and the default
 * path.
 */
#include "setup/platform/RegistryFile.h"

#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

namespace registry_file_test {
namespace {

using namespace setup;

namespace {

class RegistryFileTest : public ::testing::Test {
protected:
    ovtest::TempDir dir;
    // Declared after dir because its initialiser uses dir, and members are built in declaration
    // order.
    RegistryFile registry{dir.file("reg/registry.ini")};
};

TEST_F(RegistryFileTest, keepsValuesPerHiveAndKeyAcrossInstances)
{
    ASSERT_TRUE(registry.WriteString(RegHive::CurrentUser, "Software\\Orvan", "InstallPath", "/opt/old/"));
    ASSERT_TRUE(registry.WriteString(RegHive::LocalMachine, "Software\\Orvan", "InstallPath", "/machine/"));
    // A second object on the same path, so the values have to be found through the path and not
    // through the object that wrote them.
    const RegistryFile again(dir.file("reg/registry.ini"));
    std::string value;
    // The key was written as Software\Orvan, so a match here shows that the case of key names is
    // ignored.
    ASSERT_TRUE(again.ReadString(RegHive::CurrentUser, "SOFTWARE\\orvan", "InstallPath", value, 259));
    EXPECT_EQ("/opt/old/", value);
    ASSERT_TRUE(again.ReadString(RegHive::LocalMachine, "Software\\Orvan", "InstallPath", value, 259));
    EXPECT_EQ("/machine/", value);
    EXPECT_FALSE(again.ReadString(RegHive::CurrentUser, "Software\\Orvan", "Other", value, 259));
    EXPECT_FALSE(again.ReadString(RegHive::CurrentUser, "Software\\Other", "InstallPath", value, 259));
}

// Values and names with the file's own separators come back as written; a
// value cannot add a key or a value of its own.
TEST_F(RegistryFileTest, valuesWithSeparatorsStayOneValue)
{
    // Stored as it stands, this text would end its own line and open a second section with an
    // InstallPath in it.
    const std::string forged = "x\n[HKEY_CURRENT_USER\\Software\\Forged]\nInstallPath=/evil\\";
    ASSERT_TRUE(registry.WriteString(RegHive::CurrentUser, "Software\\Orvan", "a=b\\", forged));
    std::string value;
    ASSERT_TRUE(registry.ReadString(RegHive::CurrentUser, "Software\\Orvan", "a=b\\", value, 1000));
    EXPECT_EQ(forged, value);
    EXPECT_FALSE(registry.KeyExists(RegHive::CurrentUser, "Software\\Forged"));
    // A key name with a bracket and a line break is refused outright, not escaped as a value is.
    EXPECT_FALSE(registry.WriteString(RegHive::CurrentUser, "Software]\n[Forged", "n", "v"));
}

TEST_F(RegistryFileTest, longValuesAreNotRead)
{
    // One character more than the limit of 259 passed below. The read must fail and leave value as
    // it was, not hand back a shortened text.
    ASSERT_TRUE(
        registry.WriteString(RegHive::CurrentUser, "Software\\Orvan", "InstallPath", std::string(260, 'a')));
    std::string value = "kept";
    EXPECT_FALSE(registry.ReadString(RegHive::CurrentUser, "Software\\Orvan", "InstallPath", value, 259));
    EXPECT_EQ("kept", value);
}

TEST_F(RegistryFileTest, deletesValuesAndKeysWithoutSubKeys)
{
    ASSERT_TRUE(registry.WriteString(RegHive::CurrentUser, "Software\\Orvan", "InstallPath", "/a/"));
    ASSERT_TRUE(registry.WriteString(RegHive::CurrentUser, "Software\\Orvan\\Sub", "v", "1"));
    EXPECT_TRUE(registry.DeleteValue(RegHive::CurrentUser, "Software\\Orvan", "InstallPath"));
    EXPECT_FALSE(registry.DeleteValue(RegHive::CurrentUser, "Software\\Orvan", "InstallPath"));
    // A key with sub-keys stays.
    EXPECT_FALSE(registry.DeleteKey(RegHive::CurrentUser, "Software", "Orvan"));
    EXPECT_TRUE(registry.KeyExists(RegHive::CurrentUser, "Software\\Orvan"));
    // The case of sub-key names is ignored too: sub removes Sub, and with it gone Orvan can be
    // deleted next.
    EXPECT_TRUE(registry.DeleteKey(RegHive::CurrentUser, "Software\\Orvan", "sub"));
    EXPECT_TRUE(registry.DeleteKey(RegHive::CurrentUser, "Software", "Orvan"));
    EXPECT_FALSE(registry.KeyExists(RegHive::CurrentUser, "Software\\Orvan"));
    EXPECT_FALSE(registry.DeleteKey(RegHive::CurrentUser, "Software", "Orvan"));
}

TEST(RegistryFileDefaultTest, livesInTheConfigFolder)
{
    ovtest::ScopedEnv env;
    env.set("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ("/cfg/orvan/registry.ini", RegistryFile::DefaultPath());
}

} // namespace

} // namespace
} // namespace registry_file_test
