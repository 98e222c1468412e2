// The data-format migration at start-up: the launcher, when it runs, what it
// shows when it fails, and the program started on a format-0 home, which
// ends with the data OrvanMigrate alone would make.
#include "client/app/DataMigration.h"
#include "core/client/ProgramDir.h"
#include "migrate/strategy/RoomDomains.h"
#include "migrate/tests/MigProgram.h"
#include "migrate/tests/MigTestHome.h"
#include "testing/TempDir.h"
#include "testing/TestTime.h"
#include "testing/gui/ArgLogScript.h"
#include "testing/gui/ProgramFolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace data_migration_test {

namespace {

namespace fs = std::filesystem;
using migtest::execSql;
using migtest::queryRows;
using Rows = std::vector<std::string>;

void writeVersion(const std::string& database, int version)
{
    execSql(database, "CREATE TABLE IF NOT EXISTS DataFormat (version INT); DELETE FROM DataFormat;"
                      "INSERT INTO DataFormat VALUES (" +
                          std::to_string(version) + ");");
}

// A stand-in for OrvanMigrate that ends with the exit code.
void installMigrationScript(const std::string& folder, int exitCode)
{
    ovtest::writeFile(folder + "/OrvanMigrate",
                      "#!/bin/sh\necho \"$@\" > \"$0.args\"\nexit " + std::to_string(exitCode) + "\n");
    ::chmod((folder + "/OrvanMigrate").c_str(), 0700);
}

class DataMigrationTest : public ::testing::Test {
protected:
    DataMigrationTest()
    {
        // A box the start waits for is read and answered with its OK button.
        QObject::connect(&answer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                answered.push_back(box->text().toStdString());
                QAbstractButton* ok = box->button(QMessageBox::Ok);
                QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
            }
        });
        answer.start(20);
        SetProgramDir(program.path());
        ::mkdir(documents.file("Orvan").c_str(), 0700);
        writeVersion(program.file("1000.db3"), 6);
        writeVersion(userDb(), 0);
    }
    ~DataMigrationTest() override
    {
        SetProgramDir("");
        // The boxes a test left open go with it.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(widget))
                delete widget;
        }
    }
    std::string userDb() const { return documents.file("Orvan/1000.db3"); }

    ovtest::TempDir program;
    ovtest::TempDir documents;
    QTimer answer;
    std::vector<std::string> answered;
};

TEST_F(DataMigrationTest, theLauncherRunsTheProgramBesideTheClientWithOrvanAndWaits)
{
    installMigrationScript(program.path(), 0);
    MigrationEnd end = MigrationEnd::Failed;
    EXPECT_TRUE(runDataMigration(&end));
    EXPECT_EQ(MigrationEnd::Done, end);
    // Written before it ended.
    EXPECT_EQ("-orvan\n", ovtest::readFile(program.file("OrvanMigrate.args")));

    installMigrationScript(program.path(), 255);
    EXPECT_FALSE(runDataMigration(&end));
    EXPECT_EQ(MigrationEnd::Reported, end);
    ::unlink(program.file("OrvanMigrate").c_str());
    EXPECT_FALSE(runDataMigration(&end));
    EXPECT_EQ(MigrationEnd::Failed, end);
}

TEST_F(DataMigrationTest, itRunsOnlyWhenTheUsersFormatIsTheOlder)
{
    struct Case {
        int user;            // -1: no user database
        int templateVersion; // -1: no template
        bool runs;
    };
    for (const Case& c : {Case{0, 6, true}, Case{5, 6, true}, Case{7, 6, false}, Case{6, 6, false},
                          Case{-1, 6, false}, Case{2, -1, false}}) {
        SCOPED_TRACE(std::to_string(c.user) + " " + std::to_string(c.templateVersion));
        ::unlink(userDb().c_str());
        ::unlink(program.file("1000.db3").c_str());
        ::unlink(program.file("OrvanMigrate.args").c_str());
        if (c.user >= 0)
            writeVersion(userDb(), c.user);
        if (c.templateVersion >= 0)
            writeVersion(program.file("1000.db3"), c.templateVersion);
        installMigrationScript(program.path(), 0);
        migrateDataAtStart(documents.path());
        EXPECT_EQ(c.runs, ovtest::fileExists(program.file("OrvanMigrate.args")));
    }
}

// The data lies where app.cfg's data_folder_name puts it, as the core reads it.
TEST_F(DataMigrationTest, itLooksAtTheConfiguredDataFolder)
{
    ::mkdir(program.file("config").c_str(), 0755);
    ovtest::writeFile(program.file("config/app.cfg"), R"({"data_folder_name": "Work"})");
    ::mkdir(documents.file("Work").c_str(), 0700);
    writeVersion(userDb(), 6);
    writeVersion(documents.file("Work/1000.db3"), 2);
    installMigrationScript(program.path(), 0);
    migrateDataAtStart(documents.path());
    EXPECT_TRUE(ovtest::fileExists(program.file("OrvanMigrate.args")));

    ::unlink(program.file("OrvanMigrate.args").c_str());
    writeVersion(documents.file("Work/1000.db3"), 6);
    writeVersion(userDb(), 2);
    migrateDataAtStart(documents.path());
    EXPECT_FALSE(ovtest::fileExists(program.file("OrvanMigrate.args")));
}

// Data of a newer format is not migrated; the user is told once for each
// pair of versions, in a box the start waits for.
TEST_F(DataMigrationTest, aNewerFormatIsToldOnce)
{
    installMigrationScript(program.path(), 0);
    // The text of the box the start showed; "" when it showed none.
    const auto tellsAt = [&](int user) {
        writeVersion(userDb(), user);
        answered.clear();
        migrateDataAtStart(documents.path());
        return answered.empty() ? std::string() : answered.back();
    };
    const std::string first = tellsAt(7);
    EXPECT_NE(std::string::npos, first.find("数据格式 7，本版本为 6")) << first;
    EXPECT_EQ("", tellsAt(7));
    EXPECT_NE("", tellsAt(8));
    EXPECT_FALSE(ovtest::fileExists(program.file("OrvanMigrate.args")));
    EXPECT_EQ("8", queryRows(userDb(), "select version from DataFormat;").at(0));
}

struct FailureCase {
    const char* name;
    int exitCode; // -1: no program
    bool box;
};

class DataMigrationFailureTest : public DataMigrationTest,
                                 public ::testing::WithParamInterface<FailureCase> {};

// A failure the program did not show itself is shown in a box the start waits
// for; the user's data stays as it was.
TEST_P(DataMigrationFailureTest, isShownUnlessTheProgramShowedIt)
{
    if (GetParam().exitCode >= 0)
        installMigrationScript(program.path(), GetParam().exitCode);
    const std::string before = ovtest::readFile(userDb());

    migrateDataAtStart(documents.path());

    ASSERT_EQ(GetParam().box ? 1u : 0u, answered.size());
    EXPECT_EQ(before, ovtest::readFile(userDb()));
    if (GetParam().box) {
        EXPECT_NE(std::string::npos, answered.front().find("原有数据都已保留")) << answered.front();
    }
}

INSTANTIATE_TEST_SUITE_P(DataMigrationTest, DataMigrationFailureTest,
                         ::testing::Values(FailureCase{"done", 0, false}, FailureCase{"reported", 255, false},
                                           FailureCase{"otherCode", 3, true},
                                           FailureCase{"missing", -1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Rooms that change identifier with their messages, and cards with icons.
void fillAccount(const std::string& account)
{
    execSql(account + "/1002.db3",
            "INSERT INTO room VALUES ('7', 'Org bulletin', 3, 1, 1), ('dev', 'My devices', 4, 1, 0);"
            "INSERT INTO msg VALUES ('m2', '7', 'notice', 2), ('m3', 'dev', 'to myself', 3);"
            "INSERT INTO friendcard VALUES (1, 1001, 'Zhang Wei', '');"
            "INSERT INTO orgcard VALUES (4, 1004, 'Li Na', '13800000001', '010-1', 'Lead', 'li@example.com',"
            " 'Sales', '');");
}

// What a database holds, table by table, as the client reads it.
Rows contents(const std::string& account)
{
    Rows rows;
    const std::pair<const char*, const char*> queries[] = {
        {"1002.db3", "select name from sqlite_master where type = 'table' order by name;"},
        {"1002.db3", "select id, name, type from room order by id;"},
        {"1002.db3", "select id, room_id, body from msg order by id;"},
        {"1002.db3", "select * from usercard order by id;"},
        {"1002.db3", "select * from orgcard order by id;"},
        {"1002.db3", "select version from DataFormat;"},
        {"1001.db3", "select name from sqlite_master where type = 'table' order by name;"},
        {"1001.db3", "select * from organization;"},
        {"1001.db3", "select version from DataFormat;"},
    };
    for (const auto& [database, sql] : queries) {
        rows.push_back(std::string(database) + ": " + sql);
        for (const std::string& row : queryRows(account + "/" + database, sql))
            rows.push_back(row);
    }
    return rows;
}

bool waitForFileText(const std::string& path, const std::string& text, QProcess& process, int timeoutMs)
{
    const qint64 end = QDateTime::currentMSecsSinceEpoch() + ovtest::scaled(timeoutMs);
    while (QDateTime::currentMSecsSinceEpoch() < end) {
        if (ovtest::fileExists(path) && ovtest::readFile(path).find(text) != std::string::npos)
            return true;
        if (process.waitForFinished(100))
            return false;
    }
    return false;
}

// The program on a format-0 home kept under another data folder name: before
// its core opens anything every account there is at the template's format,
// with the same rooms, messages and cards as after a run of OrvanMigrate alone.
TEST(DataMigrationStartTest, theClientStartedOnAFormatZeroHomeMigratesItFirst)
{
    const std::vector<std::string> numbers{"13800000000", "13900000000"};
    migtest::MigTestHome home;
    for (const std::string& number : numbers)
        fillAccount(home.makeAccount(number, 0));
    home.setRootVersion(0);
    const std::string homeFolder = fs::path(home.dataRoot()).parent_path().parent_path().string();
    // The data under the name app.cfg gives it.
    const std::string dataRoot = fs::path(home.dataRoot()).parent_path().string() + "/Work";

    // The same home, migrated by OrvanMigrate alone.
    migtest::MigTestHome reference;
    fs::remove_all(reference.dataRoot());
    fs::copy(home.dataRoot(), reference.dataRoot(), fs::copy_options::recursive);
    migtest::MigProgram alone;
    ASSERT_EQ(0, alone.run().exitCode);
    fs::rename(home.dataRoot(), dataRoot);

    ovtest::TempDir program;
    const QString folder = QString::fromStdString(program.path());
    ASSERT_TRUE(ovtest::installProgram(folder, "tests/programs/2.7.2/Orvan", false));
    const QString bin = ovtest::buildFolder() + "/bin";
    ASSERT_TRUE(QFile::copy(bin + "/OrvanMigrate", folder + "/OrvanMigrate"));
    ASSERT_TRUE(QFile::copy(bin + "/config/appcfg.json", folder + "/config/appcfg.json"));
    ovtest::writeFile(program.file("config/app.cfg"),
                      R"({"cms_url":"http://127.0.0.1:9/","data_folder_name":"Work"})");

    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(homeFolder));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(homeFolder + "/config"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    client.setProcessEnvironment(environment);
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.start(folder + "/Orvan", {"/noupd"});
    ASSERT_TRUE(client.waitForStarted(ovtest::scaled(60000)));
    // The core's check of the user's 1000.db3 comes after the migration.
    const bool coreStarted =
        waitForFileText(dataRoot + "/dbCheckLog.txt", "AppDB::dbUpgradeCheckdb end", client, 120000);
    ::kill(static_cast<pid_t>(client.processId()), SIGTERM);
    ASSERT_TRUE(client.waitForFinished(ovtest::scaled(60000)));
    ASSERT_TRUE(coreStarted);
    // Ended by the SIGTERM: through the program's own handler, or before a
    // loaded machine let it set that handler.
    EXPECT_TRUE(client.exitCode() == 0 || client.exitCode() == SIGTERM) << client.exitCode();

    EXPECT_EQ(Rows{"6"}, queryRows(dataRoot + "/1000.db3", "select version from DataFormat limit 1;"));
    for (const std::string& number : numbers) {
        SCOPED_TRACE(number);
        const Rows migrated = contents(dataRoot + "/" + number);
        EXPECT_EQ(contents(reference.dataRoot() + "/" + number), migrated);
        EXPECT_EQ("6", migrated.back());
        const std::string moved = "m3|" + RoomDomains::service().device + "|to myself";
        EXPECT_NE(migrated.end(), std::find(migrated.begin(), migrated.end(), moved));
    }
}

} // namespace

} // namespace data_migration_test
