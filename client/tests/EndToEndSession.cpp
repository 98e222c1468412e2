/*
 * Runs installed clients as separate processes and works them from outside, through window
 * pictures, clicks and keys, while their state is read from the message store and from /proc.
 * SetUp installs the program and starts the server; the sign-in helpers then start a client, find
 * its login window and wait for its main window. A client's path, launcher and log settings are
 * read when it starts, so they have to be set before that. A fatal assertion leaves only the
 * helper it is in, which is why nested calls are wrapped in ASSERT_NO_FATAL_FAILURE.
 */
#include "client/tests/EndToEndSession.h"

#include "testing/gui/ProgramFolder.h"
#include "testing/gui/Screenshots.h"

#include <QDirIterator>
#include <QFile>
#include <QProcessEnvironment>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace e2e {

// The login and main windows are searched for under the same title, so only the size tells them
// apart: exactly 550x320 here, a height of at least 600 for the main window.
bool isLogInWindow(const DesktopWindow& window)
{
    return window.geometry.size() == QSize(550, 320);
}

bool isMainWindow(const DesktopWindow& window)
{
    return window.geometry.height() >= 600;
}

QImage settledGrab(const DesktopWindow& window)
{
    QImage last = DesktopDriver::grabPainted(window, kWaitMs);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ovtest::scaled(kWaitMs)) {
        // The pause gives the window time to paint between grabs. A window that keeps changing,
        // such as one with an animation, never gives two equal pictures and uses up the whole
        // time-out.
        QTest::qSleep(300);
        const QImage next = DesktopDriver::grab(window);
        if (next == last)
            break;
        last = next;
    }
    return last;
}

void waitForChange(const DesktopWindow& window, const QImage& before)
{
    // Each check takes a settled picture and so lasts at least one 300 ms pause beyond the 100 ms
    // interval. The result of the poll is dropped: a time-out is no failure here, and the caller
    // has to check what it expected.
    poll([&] { return settledGrab(window) != before; }, 100);
}

QStringList storedRows(const QString& home, const QString& sql)
{
    QStringList rows;
    // The search covers all folders under home, and rows from several matching files would be
    // joined in one list. A store that cannot be opened adds nothing, which looks the same as a
    // query without rows.
    QDirIterator files(home, {"1002.db3"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(files.next()).constData(), &db, SQLITE_OPEN_READONLY,
                            nullptr) == SQLITE_OK) {
            sqlite3_stmt* query = nullptr;
            sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &query, nullptr);
            // A statement that fails to compile leaves query null, so the loop is skipped, and
            // finalizing null does nothing.
            while (query && sqlite3_step(query) == SQLITE_ROW) {
                QStringList columns;
                for (int i = 0; i < sqlite3_column_count(query); ++i)
                    columns << QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(query, i)));
                rows << columns.join('|');
            }
            sqlite3_finalize(query);
        }
        // SQLite wants the handle closed even when opening failed, so this stands outside the
        // condition.
        sqlite3_close(db);
    }
    return rows;
}

Client::~Client()
{
    // A client that a test left running is asked to end first and killed only after the scaled 10
    // seconds. The last wait collects the process before the members, its home folder among them,
    // are destroyed.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(ovtest::scaled(10000)))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void Client::start()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(m_home.path()));
    // These variables take precedence over HOME for programs that follow the XDG convention, and
    // would lead the client out of its own home.
    for (const char* xdg : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        environment.remove(xdg);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    if (!m_path.isEmpty())
        environment.insert("PATH", m_path + ":" + environment.value("PATH"));
    m_process.setProcessEnvironment(environment);
    if (m_log.isEmpty()) {
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    } else {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(m_log);
    }
    const QString program = QString::fromStdString(m_program.path()) + "/Orvan";
    if (m_launcher.isEmpty())
        m_process.start(program, QStringList());
    else
        m_process.start(m_launcher.first(), m_launcher.mid(1) << program);
    ASSERT_TRUE(m_process.waitForStarted(ovtest::scaled(kWaitMs)));
}

bool Client::terminate()
{
    m_process.terminate();
    // The exit code means something only after a normal exit, so a process ended by a signal is
    // ruled out first.
    return m_process.waitForFinished(ovtest::scaled(kWaitMs)) &&
           m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

bool Client::running()
{
    // The wait of 0 ms also gives false for a process that has already ended, hence the second
    // look at the state.
    return !m_process.waitForFinished(0) && m_process.state() == QProcess::Running;
}

qint64 Client::cpuMs() const
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(m_process.processId()));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The fields after the command's closing parenthesis: utime and stime are
    // the 12th and 13th (the 14th and 15th of the whole line).
    const QByteArray line = stat.readAll();
    // The command name may itself hold spaces and brackets, so the split starts after the last
    // one. Skipping two characters drops the bracket and the space, which makes the process state
    // field 0.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const long ticks = sysconf(_SC_CLK_TCK);
    // At 100 ticks a second, 250 user and 50 system ticks give 300 * 1000 / 100 = 3000 ms.
    return (fields[11].toLongLong() + fields[12].toLongLong()) * 1000 / (ticks > 0 ? ticks : 100);
}

qint64 Client::guiWakeups() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The process's own line is its main thread's.
    const QByteArray key = "voluntary_ctxt_switches:";
    for (const QByteArray& line : status.readAll().split('\n')) {
        // Matching from the start of the line keeps out the nonvoluntary_ctxt_switches line, which
        // contains the same words.
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().toLongLong();
    }
    return -1;
}

void Client::signIn(const DesktopWindow& logIn, const QString& account, const QString& password)
{
    // Typed keys go to whichever window has the keyboard, so the login window is brought forward
    // before the fields are clicked.
    ASSERT_TRUE(DesktopDriver::activate(logIn));
    ASSERT_TRUE(DesktopDriver::click(logIn, kAccountField));
    ASSERT_TRUE(DesktopDriver::type(account));
    ASSERT_TRUE(DesktopDriver::click(logIn, kPasswordField));
    ASSERT_TRUE(DesktopDriver::type(password));
    // Taken before the click, while the filled-in window is still there.
    keep(logIn, "login-window");
    ASSERT_TRUE(DesktopDriver::click(logIn, kLogInButton));
}

void Client::keep(const DesktopWindow& window, const QString& name)
{
    const QImage picture = DesktopDriver::grabPainted(window, kWaitMs);
    EXPECT_FALSE(DesktopDriver::isBlank(picture)) << name.toStdString();
    EXPECT_FALSE(ovtest::saveScreenshot(picture, name).isEmpty()) << name.toStdString();
}

void closeFirstSignInWindows(const DesktopWindow& main, bool withReminder)
{
    const auto ofMain = [&](const DesktopWindow& window) {
        // Asked afresh for each candidate, since the program's windows appear while the wait is
        // going on.
        const std::vector<unsigned long> ids = DesktopDriver::programWindows(main);
        return std::find(ids.begin(), ids.end(), window.id) != ids.end();
    };
    for (const char* title : {"新功能介绍", "提醒"}) {
        // Without this skip, an account that gets no reminder would wait out the time-out and
        // fail.
        if (!withReminder && QString::fromUtf8(title) == QStringLiteral("提醒"))
            continue;
        const DesktopWindow shown = DesktopDriver::waitForWindow(QString::fromUtf8(title), ofMain, kWaitMs);
        ASSERT_TRUE(shown.valid()) << title << " (of any program: "
                                   << DesktopDriver::windows(QString::fromUtf8(title)).size() << ")";
        settledGrab(shown);
        ASSERT_TRUE(DesktopDriver::requestClose(shown));
        ASSERT_TRUE(DesktopDriver::waitUntilGone(shown, kWaitMs)) << title;
    }
}

void chooseInFileDialog(const QString& path)
{
    const DesktopWindow dialog = DesktopDriver::waitForWindow(
        QStringLiteral("选择文件"), [](const DesktopWindow&) { return true; }, kWaitMs);
    ASSERT_TRUE(dialog.valid()) << "no file dialog";
    settledGrab(dialog);
    // Keys sent before the dialog has the keyboard would not reach its name field.
    ASSERT_TRUE(DesktopDriver::waitForKeyboard(dialog, kWaitMs)) << "the file dialog has no keyboard";
    ASSERT_TRUE(DesktopDriver::type(path));
    ASSERT_TRUE(DesktopDriver::key("Return"));
    EXPECT_TRUE(DesktopDriver::waitUntilGone(dialog, kWaitMs));
}

void EndToEndTest::SetUp()
{
    // Installation comes first because the server is handed the path of the configuration file
    // inside the installed folder.
    ASSERT_TRUE(ovtest::installProgram(QString::fromStdString(m_program.path()), "bin/Orvan", true));
    m_server = std::make_unique<ovtest::DevServerProcess>(m_state.path(), m_program.file("config/app.cfg"));
    ASSERT_TRUE(m_server->waitReady()) << "see " << m_state.file("devserver.log");
}

// The windows of a first sign-in stay open here; a test that needs the main window alone closes
// them itself.
void EndToEndTest::signInAlone(Client& client, const QString& account, DesktopWindow& main)
{
    ASSERT_NO_FATAL_FAILURE(client.start());
    const DesktopWindow logIn = DesktopDriver::waitForWindow(kTitle, isLogInWindow, kWaitMs);
    ASSERT_TRUE(logIn.valid()) << "no login window";
    ASSERT_NO_FATAL_FAILURE(client.signIn(logIn, account, "orvan123"));
    main = DesktopDriver::waitForWindow(kTitle, isMainWindow, kWaitMs);
    ASSERT_TRUE(main.valid()) << "no main window after signing in";
}

void EndToEndTest::signInBoth(Client& lina, Client& zhang, DesktopWindow& main, DesktopWindow* linaMain)
{
    ASSERT_NO_FATAL_FAILURE(lina.start());
    const DesktopWindow linaLogIn = DesktopDriver::waitForWindow(kTitle, isLogInWindow, kWaitMs);
    ASSERT_TRUE(linaLogIn.valid()) << "no login window";
    ASSERT_NO_FATAL_FAILURE(lina.signIn(linaLogIn, "13800000002", "orvan123"));
    const DesktopWindow hers = DesktopDriver::waitForWindow(kTitle, isMainWindow, kWaitMs);
    ASSERT_TRUE(hers.valid()) << "no main window for 李娜";
    if (linaMain)
        *linaMain = hers;
    // Her first sign-in's windows open over the middle of the screen, where
    // the second login window shows: closed before it opens, they cannot
    // come up over it and take its clicks and keys.
    ASSERT_NO_FATAL_FAILURE(closeFirstSignInWindows(hers));

    ASSERT_NO_FATAL_FAILURE(zhang.start());
    const auto otherLogIn = [&](const DesktopWindow& w) { return isLogInWindow(w) && w.id != linaLogIn.id; };
    const DesktopWindow logIn = DesktopDriver::waitForWindow(kTitle, otherLogIn, kWaitMs);
    ASSERT_TRUE(logIn.valid()) << "no second login window";
    ASSERT_NO_FATAL_FAILURE(zhang.signIn(logIn, "13800000001", "orvan123"));
    // Her main window is still open under the same title and also passes the size test, so it is
    // excluded by its id; otherwise the wait could return hers as his.
    const auto otherMain = [&](const DesktopWindow& w) { return isMainWindow(w) && w.id != hers.id; };
    main = DesktopDriver::waitForWindow(kTitle, otherMain, kWaitMs);
    ASSERT_TRUE(main.valid()) << "no main window for 张伟";
    // His come up as late, over the windows the test opens next.
    ASSERT_NO_FATAL_FAILURE(closeFirstSignInWindows(main));
}

} // namespace e2e
