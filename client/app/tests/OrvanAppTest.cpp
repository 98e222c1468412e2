// The program from start to exit: update check (once the login window shows)
// and hand-over, the version split and the core's start, each run as its own
// process on the test's X display; a start that reaches the login window ends when the user closes it,
// or, shutting down normally with exit code 0, on SIGTERM, SIGHUP or SIGINT.
#include "testing/TempDir.h"
#include "testing/TestTime.h"
#include "testing/cms/FakeCmsServer.h"
#include "testing/gui/ArgLogScript.h"
#include "testing/gui/DesktopDriver.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <json/json.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <csignal>
#include <cstdlib>
#include <future>
#include <utility>

namespace orvan_app_test {
namespace {

using ovtest::FakeCmsServer;
using ovtest::HttpReply;

namespace {

QString binaryDir()
{
    const char* binary = std::getenv("ORVAN_TEST_BINARY_DIR");
    return QString(binary ? binary : ".");
}

HttpReply upgradeReply(const std::string& upgrade, bool fourMembers = true)
{
    const std::string head =
        fourMembers ? R"({"pv":"1.0.0","type":14000,"subtype":1,)" : R"({"type":14000,"subtype":1,)";
    return HttpReply::make(200, head + R"("rawdata":{"result":{"code":0},"upgrade":)" + upgrade + "}}");
}

class OrvanAppTest : public ::testing::Test {
protected:
    // A program folder as the installer leaves it: the program of this
    // version, the template databases, app.cfg and the helper programs.
    void install(const QString& version)
    {
        const QString folder = programFolder();
        ASSERT_TRUE(QFile::copy(binaryDir() + "/tests/programs/" + version + "/Orvan", folder + "/Orvan"));
        QFile::setPermissions(folder + "/Orvan", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const QString& db : QDir(binaryDir() + "/bin").entryList({"*.db3"}, QDir::Files))
            QFile::copy(binaryDir() + "/bin/" + db, folder + "/" + db);
        QDir(folder).mkdir("config");
        // The fake management server speaks plain http.
        ovtest::writeFile(program.file("config/app.cfg"), R"({"cms_url":")" + cms.url() +
                                                              R"(","data_folder_name":"Orvan",)"
                                                              R"("update_allow_insecure_check":true})");
        ovtest::installArgLogScript(folder, "ovupd");
        ovtest::installArgLogScript(folder, "faultsend");
    }
    void start(QProcess& process, const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString(home.path()));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(programFolder() + "/Orvan", arguments);
    }
    int run(const QStringList& arguments)
    {
        QProcess process;
        start(process, arguments);
        closeLogInWindow(process);
        EXPECT_TRUE(process.state() == QProcess::NotRunning ||
                    process.waitForFinished(ovtest::scaled(60000)));
        EXPECT_EQ(QProcess::NormalExit, process.exitStatus());
        return process.exitCode();
    }
    // Clicks the close button of the login window while it shows (a click
    // before the window takes input is lost), until the program ends. Without
    // the resource packs the window has no caption buttons: the click then
    // focuses it and Escape closes it.
    void closeLogInWindow(QProcess& process)
    {
        const qint64 end = QDateTime::currentMSecsSinceEpoch() + ovtest::scaled(60000);
        while (!process.waitForFinished(200) && QDateTime::currentMSecsSinceEpoch() < end) {
            for (const ovtest::DesktopWindow& window : ovtest::DesktopDriver::windows("Orvan")) {
                if (window.geometry.size() == QSize(550, 320)) {
                    loginWindowShown = true;
                    ovtest::DesktopDriver::click(window, QPoint(window.geometry.width() - 20, 20));
                    ovtest::DesktopDriver::key("Escape");
                }
            }
        }
    }
    // True once the login window shows, within a minute.
    static bool waitForLogInWindow(QProcess& process)
    {
        const qint64 end = QDateTime::currentMSecsSinceEpoch() + ovtest::scaled(60000);
        while (!process.waitForFinished(200) && QDateTime::currentMSecsSinceEpoch() < end) {
            for (const ovtest::DesktopWindow& window : ovtest::DesktopDriver::windows("Orvan")) {
                if (window.geometry.size() == QSize(550, 320))
                    return true;
            }
        }
        return false;
    }
    // The core created the account database of its data folder.
    bool coreStarted() const { return ovtest::fileExists(home.file("Documents/Orvan/1000.db3")); }
    QString programFolder() const { return QString::fromStdString(program.path()); }

    FakeCmsServer cms;
    bool loginWindowShown = false;
    ovtest::TempDir program;
    ovtest::TempDir home;
};

} // namespace

TEST_F(OrvanAppTest, noUpdateSwitchSkipsTheCheckAndATwoPartVersionEndsBeforeTheCore)
{
    install("2.7");
    EXPECT_EQ(255, run({"-x", "/noupd"})); // exit code -1
    EXPECT_TRUE(cms.requests().empty());
    EXPECT_FALSE(coreStarted());
}

TEST_F(OrvanAppTest, noUpdateSwitchInCapitalsDoesNotCount)
{
    install("2.7");
    EXPECT_EQ(255, run({"/NOUPD"}));
    const auto requests = cms.requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(14000, requests[0]["type"].asInt());
    EXPECT_EQ(1, requests[0]["subtype"].asInt());
    EXPECT_EQ("Orvan", requests[0]["rawdata"]["appinfo"]["application"].asString());
    EXPECT_EQ(Json::Value("2"), requests[0]["rawdata"]["appinfo"]["version_major"]);
    EXPECT_FALSE(coreStarted());
}

// The check runs once the login window shows: the window does not wait for
// the server, and a newer version found then closes it and hands over.
TEST_F(OrvanAppTest, newerVersionFoundWhileTheLoginWindowShowsHandsOverToTheUpdater)
{
    install("2.7.2");
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    struct Release {
        std::promise<void>& promise;
        bool done = false;
        void operator()()
        {
            if (!std::exchange(done, true))
                promise.set_value();
        }
        ~Release() { (*this)(); }
    } letGo{release};
    cms.beforeAnswer([released](const Json::Value&) { released.wait(); });
    cms.script(14000, 1, upgradeReply(R"({"critical":0,"major":2,"minor":7,"patch":3})"));
    QProcess process;
    start(process, {});
    EXPECT_TRUE(waitForLogInWindow(process));
    // The check starts once the window has painted, on a thread of its own.
    EXPECT_TRUE(ovtest::eventually([this] { return cms.requests().size() == 1u; }));
    letGo();
    // Nobody closes the window: the hand-over ends the program.
    EXPECT_TRUE(process.waitForFinished(ovtest::scaled(60000)));
    EXPECT_EQ(QProcess::NormalExit, process.exitStatus());
    EXPECT_EQ(0, process.exitCode());
    EXPECT_EQ((QStringList{"-v", "2.7.2", "-d", "2.7.3"}),
              ovtest::waitForArgLog(programFolder(), "ovupd", 10000));
    EXPECT_TRUE(coreStarted());
}

// Without a window to wait for (the version cannot be split) the check still
// runs and hands over before the core exists.
TEST_F(OrvanAppTest, newerVersionHandsOverEvenWhenTheVersionCannotBeSplit)
{
    install("2.7");
    cms.script(14000, 1, upgradeReply(R"({"critical":1,"major":2,"minor":7,"patch":3})"));
    EXPECT_EQ(0, run({}));
    EXPECT_EQ((QStringList{"-v", "2.7", "-d", "2.7.3"}),
              ovtest::waitForArgLog(programFolder(), "ovupd", 10000));
    EXPECT_FALSE(coreStarted());
    EXPECT_FALSE(loginWindowShown);
}

struct GoesOnCase {
    const char* name;
    HttpReply reply;
    bool updaterInstalled;
};

class OrvanAppGoesOnTest : public OrvanAppTest, public ::testing::WithParamInterface<GoesOnCase> {};

TEST_P(OrvanAppGoesOnTest, startUpGoesOnToTheCore)
{
    install("2.7.2");
    if (!GetParam().updaterInstalled)
        QFile::remove(programFolder() + "/ovupd");
    cms.script(14000, 1, GetParam().reply);
    EXPECT_EQ(0, run({}));
    EXPECT_TRUE(coreStarted());
    EXPECT_TRUE(loginWindowShown);
    EXPECT_FALSE(ovtest::argLogExists(programFolder(), "ovupd"));
}

INSTANTIATE_TEST_SUITE_P(
    OrvanAppTest, OrvanAppGoesOnTest,
    ::testing::Values(GoesOnCase{"sameVersion", upgradeReply(R"({"major":2,"minor":7,"patch":2})"), true},
                      GoesOnCase{"threeRootMembers",
                                 upgradeReply(R"({"major":2,"minor":7,"patch":3})", false), true},
                      GoesOnCase{"updaterMissing", upgradeReply(R"({"major":2,"minor":7,"patch":3})"), false},
                      GoesOnCase{"noAnswer", FakeCmsServer::Html(502), true}),
    [](const auto& info) { return std::string(info.param.name); });

struct ResourceCase {
    const char* name;
    bool packs; // the build's packs in the folder, else an empty folder
};

class OrvanAppResourceTest : public OrvanAppTest, public ::testing::WithParamInterface<ResourceCase> {};

TEST_P(OrvanAppResourceTest, startsWithWhatTheResourceFolderHolds)
{
    install("2.7.2");
    const QString resource = programFolder() + "/Resource";
    ASSERT_TRUE(QDir().mkpath(resource));
    if (GetParam().packs) {
        for (const char* pack : {"Default.rdb", "Res.rdb"})
            ASSERT_TRUE(QFile::copy(binaryDir() + "/bin/Resource/" + pack, resource + "/" + pack));
    }
    EXPECT_EQ(0, run({"/noupd"}));
    EXPECT_TRUE(coreStarted());
    EXPECT_TRUE(loginWindowShown);
}

INSTANTIATE_TEST_SUITE_P(OrvanAppTest, OrvanAppResourceTest,
                         ::testing::Values(ResourceCase{"emptyResourceFolder", false},
                                           ResourceCase{"shippedPacks", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StopSignalCase {
    const char* name;
    int signal;
};

class OrvanAppStopSignalTest : public OrvanAppTest, public ::testing::WithParamInterface<StopSignalCase> {};

TEST_P(OrvanAppStopSignalTest, aStopSignalEndsTheProgramWithItsNormalShutDown)
{
    install("2.7.2");
    QProcess process;
    start(process, {"/noupd"});
    ASSERT_TRUE(waitForLogInWindow(process));
    ASSERT_EQ(0, ::kill(static_cast<pid_t>(process.processId()), GetParam().signal));
    ASSERT_TRUE(process.waitForFinished(ovtest::scaled(60000)));
    EXPECT_EQ(QProcess::NormalExit, process.exitStatus());
    EXPECT_EQ(0, process.exitCode());
}

INSTANTIATE_TEST_SUITE_P(OrvanAppTest, OrvanAppStopSignalTest,
                         ::testing::Values(StopSignalCase{"terminate", SIGTERM},
                                           StopSignalCase{"hangUp", SIGHUP},
                                           StopSignalCase{"interrupt", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvan_app_test
