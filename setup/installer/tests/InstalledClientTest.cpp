// The client as the installer leaves it, on a virtual X display: the package
// the build made is installed with the installer's own engine into a scratch
// folder; installs that cannot succeed (a quoted folder name, a file-size
// limit, a folder the user cannot write) leave it byte for byte as it was;
// then the installed Orvan signs in against the development server and keeps
// the account's databases under ~/Documents/Orvan/<account> with the
// template's tables, an install over it keeps the configuration the server
// wrote, and the installed OrvanMigrate and ovupd run.
#include "client/tests/EndToEndSession.h"
#include "setup/installer/InstallWorker.h"
#include "setup/installer/InstallerNames.h"
#include "setup/platform/LocalPackageInstaller.h"
#include "setup/platform/MsiInstaller.h"
#include "setup/platform/ProcessList.h"
#include "setup/platform/RegistryFile.h"
#include "testing/FileSizeLimit.h"
#include "testing/ScopedEnv.h"
#include "testing/upgrade/FolderSnapshot.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <grp.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace installed_client_test {
namespace {

using namespace e2e;

const char kAccount[] = "13800000001";

std::string buildPackage()
{
    const char* folder = std::getenv("ORVAN_TEST_BINARY_DIR");
    return std::string(folder ? folder : ".") + "/setup/installer/OrvanClient.msi";
}

// The names of the tables of a database; empty when it does not open.
std::set<std::string> tables(const std::string& path)
{
    std::set<std::string> names;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        sqlite3_prepare_v2(db, "select name from sqlite_master where type = 'table'", -1, &query, nullptr);
        while (query && sqlite3_step(query) == SQLITE_ROW)
            names.insert(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return names;
}

class InstalledClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.set("XDG_DATA_HOME", m_scratch.file("data"));
        env.set("XDG_CONFIG_HOME", m_scratch.file("config"));
        env.unset("SUDO_UID");
        env.unset("PKEXEC_UID");
        package = ovtest::readFile(buildPackage());
        ASSERT_FALSE(package.empty()) << buildPackage();
    }
    std::string folder() const { return m_program.path() + "/"; }
    // The installer's worker, run to its end: whether it installed.
    bool installWithWorker(const std::string& previous, const std::string& into)
    {
        InstallerEnv e;
        e.packageInstaller = &engine;
        e.registry = &registry;
        e.package = package.data();
        e.packageSize = package.size();
        e.dataFolder = m_scratch.file("data");
        e.productCode = installer::kProductCode;
        uintptr_t ended = 0;
        InstallWorker worker(e, [&ended](uint32_t msg, uintptr_t wp) {
            if (msg == installer::kMsgInstallEnded)
                ended = wp;
        });
        worker.Run(previous, into);
        return ended == 1;
    }
    // A program of the installed folder run to its end with the client's home;
    // its output. That goes to a file rather than a pipe: a program it starts
    // (the updater starts the client again) writes to the same output after
    // it ended, and a pipe closed by then would end that program (SIGPIPE).
    QString runInstalled(const Client& client, const QString& program, const QStringList& args, int& code)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", client.home());
        for (const char* xdg : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            environment.remove(xdg);
        // Its single-instance lock is this test's own.
        ::mkdir(m_scratch.file("run").c_str(), 0700);
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(m_scratch.file("run")));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        const std::string output = m_scratch.file(program.toStdString() + ".out");
        process.setStandardOutputFile(QString::fromStdString(output));
        process.start(QString::fromStdString(folder()) + program, args);
        code = process.waitForStarted(ovtest::scaled(kWaitMs)) &&
                       process.waitForFinished(ovtest::scaled(kWaitMs * 2)) &&
                       process.exitStatus() == QProcess::NormalExit
                   ? process.exitCode()
                   : -1;
        return QString::fromStdString(ovtest::readFile(output));
    }

    ovtest::TempDir m_program;
    ovtest::TempDir m_scratch;
    ovtest::TempDir m_state;
    ovtest::ScopedEnv env;
    std::string package;
    setup::RegistryFile registry{m_scratch.file("config/orvan/registry.ini")};
    setup::LocalPackageInstaller engine{registry};
};

TEST_F(InstalledClientTest, installsAClientThatSignsInMigratesAndUpdates)
{
    ASSERT_TRUE(installWithWorker("", folder()));
    const auto installed = ovtest::folderSnapshot(m_program.path());
    for (const char* file : {"Orvan", "ovupd", "OrvanMigrate", "config/app.cfg", "config/appcfg.json", "1000.db3"})
        EXPECT_EQ(1u, installed.count(file)) << file;

    // Installs that cannot succeed leave it as it was.
    EXPECT_FALSE(installWithWorker(folder(), m_scratch.file("a\"quote")));
    {
        ovtest::FileSizeLimit limit(1 << 20);
        setup::MsiInstaller msi(&engine);
        EXPECT_FALSE(msi.Install(buildPackage(), folder(), true, false));
    }
    EXPECT_EQ(installed, ovtest::folderSnapshot(m_program.path()));
    // A folder the installing user cannot write (root writes anywhere, so an
    // unprivileged user installs then).
    const std::string copy = m_scratch.file("client.msi");
    ovtest::writeFile(copy, package);
    ASSERT_EQ(0, ::chmod(copy.c_str(), 0644));
    ASSERT_EQ(0, ::chmod(m_scratch.path().c_str(), 0755));
    ASSERT_EQ(0, ::chmod(m_program.path().c_str(), 0555));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        setup::RegistryFile none(m_scratch.file("none/registry.ini"));
        setup::LocalPackageInstaller refused(none);
        setup::MsiInstaller msi(&refused);
        ::_exit(msi.Install(copy, folder(), true, false) ? 1 : 0);
    }
    int status = -1;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_EQ(0, ::chmod(m_program.path().c_str(), 0700));
    EXPECT_EQ(installed, ovtest::folderSnapshot(m_program.path()));

    // The installed client against the development server.
    ovtest::DevServerProcess server(m_state.path(), m_program.file("config/app.cfg"));
    ASSERT_TRUE(server.waitReady()) << "see " << m_state.file("devserver.log");
    Client client(m_program);
    ASSERT_NO_FATAL_FAILURE(client.start());
    const DesktopWindow logIn = DesktopDriver::waitForWindow(kTitle, isLogInWindow, kWaitMs);
    ASSERT_TRUE(logIn.valid()) << "no login window";
    ASSERT_NO_FATAL_FAILURE(client.signIn(logIn, kAccount, "orvan123"));
    const DesktopWindow main = DesktopDriver::waitForWindow(kTitle, isMainWindow, kWaitMs);
    ASSERT_TRUE(main.valid()) << "no main window";

    const std::string data = client.home().toStdString() + "/Documents/Orvan/";
    const std::string account = data + kAccount + "/";
    for (const char* db : {"1001.db3", "1002.db3"}) {
        const std::set<std::string> expected = tables(folder() + db);
        ASSERT_FALSE(expected.empty()) << db;
        EXPECT_TRUE(poll([&] { return tables(account + db) == expected; }, 200)) << account + db;
    }
    EXPECT_EQ(tables(folder() + "1000.db3"), tables(data + "1000.db3"));
    EXPECT_TRUE(ovtest::listFolder(client.home().toStdString() + "/Documents").size() == 1u);
    EXPECT_TRUE(client.terminate());

    // Installing the package again over the folder keeps the configuration
    // the deployment wrote (here the development server's).
    const std::string configured = ovtest::readFile(folder() + "config/app.cfg");
    ASSERT_NE(std::string::npos, configured.find("tls_ca_file"));
    ASSERT_TRUE(installWithWorker(folder(), folder()));
    EXPECT_EQ(configured, ovtest::readFile(folder() + "config/app.cfg"));

    // The migration tool finds its configuration and templates.
    int code = -1;
    const QString migrated = runInstalled(client, "OrvanMigrate", {"-orvan"}, code);
    EXPECT_EQ(0, code);
    EXPECT_TRUE(migrated.contains("DB not need update.")) << migrated.toStdString();
    // The updater asks the server, finds nothing newer and starts the client again.
    const QString updated = runInstalled(client, "ovupd", {"-v", "2.7.2", "-d", "2.7.2"}, code);
    EXPECT_EQ(0, code) << updated.toStdString();
    std::vector<int> restarted;
    EXPECT_TRUE(poll(
        [&] {
            restarted.clear();
            setup::FindUserProcessesByPath(::getuid(), {folder() + "Orvan"}, restarted);
            return !restarted.empty();
        },
        100));
    for (int pid : restarted)
        setup::EndProcess(pid, 10000);
}

} // namespace
} // namespace installed_client_test
