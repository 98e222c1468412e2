#include "migrate/tests/MigProgram.h"
#include "migrate/tests/MigTestHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace migrate_program_test {

namespace {

using migtest::queryOne;

class MigrateProgramTest : public ::testing::Test {
protected:
    std::string userDb() const { return m_home.dataRoot() + "/1000.db3"; }

    migtest::MigTestHome m_home;
    migtest::MigProgram m_program;
};

TEST_F(MigrateProgramTest, nothingToDoEndsWithZero)
{
    const migtest::MigProgram::Outcome fresh = m_program.run();
    EXPECT_EQ("CSCheck::GetLocalDataVer local db 1000.db3 not exist " + userDb() +
                  "CSCheck::BeNeedUpgrade local db ver = -1;latest db ver = 6DB not need update.",
              fresh.output);
    EXPECT_EQ(0, fresh.exitCode);

    m_home.setRootVersion(6);
    const migtest::MigProgram::Outcome current = m_program.run({});
    EXPECT_EQ("CSCheck::BeNeedUpgrade local db ver = 6;latest db ver = 6DB not need update.", current.output);
    EXPECT_EQ(0, current.exitCode);

    m_home.setRootVersion(2);
    ::unlink(m_program.templatePath().c_str());
    const migtest::MigProgram::Outcome noTemplate = m_program.run({"--other", "-ORVAN"});
    EXPECT_EQ("CSCheck::GetLatestDataVer latest db 1000.db3 not exist " + m_program.templatePath() +
                  "CSCheck::BeNeedUpgrade local db ver = 2;latest db ver = -1DB not need update.",
              noTemplate.output);
    EXPECT_EQ(0, noTemplate.exitCode);
}

TEST_F(MigrateProgramTest, aConfigurationThatDoesNotLoadStopsBeforeTheCheck)
{
    const std::string account = m_home.makeAccount("13800000000", 5);
    m_home.setRootVersion(5);
    const char* const configs[] = {
        R"({"app_env": "111"})",
        R"({"app_env": 111.5})",
        R"({"env": 111})",
        "null",
        "[111]",
        "{app_env: 111",
        "",
    };
    for (const char* config : configs) {
        SCOPED_TRACE(config);
        m_program.writeConfig(config);
        const migtest::MigProgram::Outcome outcome = m_program.run();
        EXPECT_EQ(" LoadConfig fail! ", outcome.output);
        EXPECT_EQ(0, outcome.exitCode);
    }
    m_program.removeConfig();
    EXPECT_EQ(" LoadConfig fail! ", m_program.run().output);
    EXPECT_EQ("5", migtest::dataFormat(account + "/1002.db3"));

    // Comments and any integer do.
    m_program.writeConfig("// the environment\n{\"app_env\": -3}");
    EXPECT_EQ(std::string::npos, m_program.run().output.find("LoadConfig"));
    EXPECT_EQ("6", migtest::dataFormat(account + "/1002.db3"));
}

TEST_F(MigrateProgramTest, fromVersionFiveOnlyStrategySixRuns)
{
    const std::string account = m_home.makeAccount("13800000000", 5);
    m_home.setRootVersion(5);

    const migtest::MigProgram::Outcome outcome = m_program.run();

    const std::string check = "CSCheck::BeNeedUpgrade local db ver = 5;latest db ver = 6";
    EXPECT_EQ(0u, outcome.output.find(check + "DB update begin.CStrategy6 start!!!")) << outcome.output;
    const std::string end = "CStrategy6 end!!!DB update end.";
    EXPECT_EQ(outcome.output.size() - end.size(), outcome.output.find(end)) << outcome.output;
    EXPECT_EQ(outcome.output.find("CStrategy"), outcome.output.find("CStrategy6 start"));
    EXPECT_EQ(0, outcome.exitCode);
    EXPECT_EQ("error_type",
              queryOne(account + "/1002.db3",
                       "select name from pragma_table_info('file') where name = 'error_type';"));
    EXPECT_EQ("6", migtest::dataFormat(userDb()));
}

// Data a newer version wrote is left as it is.
TEST_F(MigrateProgramTest, aNewerFormatIsNotMigrated)
{
    const std::string account = m_home.makeAccount("13800000000", 5);
    m_home.setRootVersion(7);
    const migtest::MigProgram::Outcome outcome = m_program.run();
    EXPECT_EQ("CSCheck::BeNeedUpgrade local db ver = 7;latest db ver = 6DB not need update.", outcome.output);
    EXPECT_EQ(0, outcome.exitCode);
    EXPECT_EQ("5", migtest::dataFormat(account + "/1002.db3"));
    EXPECT_EQ("7", migtest::dataFormat(userDb()));
}

// The data folder is the one the client's app.cfg names.
TEST_F(MigrateProgramTest, theConfiguredDataFolderIsMigrated)
{
    const std::string account = m_home.makeAccount("13800000000", 5);
    m_home.setRootVersion(5);
    const std::string work = m_home.dataRoot() + "/../Work";
    ASSERT_EQ(0, ::rename(m_home.dataRoot().c_str(), work.c_str()));
    ASSERT_EQ(0, ::mkdir(m_home.dataRoot().c_str(), 0700));
    const std::string unused = m_home.makeAccount("13900000000", 5);
    m_home.setRootVersion(5);
    m_program.writeAppCfg(R"({"cms_url": "https://cms.example", "data_folder_name": "Work"})");

    const migtest::MigProgram::Outcome outcome = m_program.run();

    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    EXPECT_NE(std::string::npos,
              outcome.output.find("CSCheck::BeNeedUpgrade local db ver = 5;latest db ver = 6"));
    EXPECT_EQ("6", migtest::dataFormat(work + "/13800000000/1002.db3"));
    EXPECT_EQ("6", migtest::dataFormat(work + "/1000.db3"));
    EXPECT_EQ("5", migtest::dataFormat(unused + "/1002.db3"));
    EXPECT_EQ("5", migtest::dataFormat(userDb()));
}

TEST_F(MigrateProgramTest, anUnreadableUserDatabaseCountsAsVersionZero)
{
    const std::string account = m_home.makeAccount("13800000000", 0);
    ovtest::writeFile(userDb(), std::string(4096, 'x'));

    const migtest::MigProgram::Outcome outcome = m_program.run();

    EXPECT_EQ(0u,
              outcome.output.find("GetLocalDataVer UNKNOWN_ERROR[26]: file is not a database"
                                  "CSCheck::BeNeedUpgrade local db ver = 0;latest db ver = 6DB update begin."
                                  "CStrategy1 start!!!"))
        << outcome.output;
    // The unreadable root cannot be marked; the accounts still reach the current format.
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    EXPECT_EQ("6", migtest::dataFormat(account + "/1001.db3"));
    EXPECT_EQ("6", migtest::dataFormat(account + "/1002.db3"));
}

} // namespace

} // namespace migrate_program_test
