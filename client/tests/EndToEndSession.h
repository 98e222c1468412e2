#pragma once

#include "testing/TempDir.h"
#include "testing/TestTime.h"
#include "testing/devserver/DevServerProcess.h"
#include "testing/gui/DesktopDriver.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// What the end-to-end tests share: the development server, installed clients
// run as processes on the virtual display, their windows and the waits.
namespace e2e {

using ovtest::DesktopDriver;
using ovtest::DesktopWindow;

const int kWaitMs = 30000;
const char kTitle[] = "Orvan";

// Points of the login window (550x320: an 8-pixel shadow band, the 180-pixel
// banner, the account page from (188, 48)).
const QPoint kAccountField(363, 95);
const QPoint kPasswordField(363, 145);
const QPoint kLogInButton(350, 237);

// The search row of the main window (an 8-pixel shadow band and the header
// above it).
const QPoint kSearchRow(100, 140);

bool isLogInWindow(const DesktopWindow& window);
bool isMainWindow(const DesktopWindow& window);
// Asks done every intervalMs until it holds; false after scaled(timeoutMs).
// Asks done every intervalMs until it holds; false after the time-out.
template <class Done> bool poll(Done done, int intervalMs, int timeoutMs = kWaitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= ovtest::scaled(timeoutMs))
            return false;
        QTest::qSleep(intervalMs);
    }
    return true;
}

// A picture of the window once it is painted and two grabs in a row agree
// (what was loading has been painted), or the last one after the time-out.
QImage settledGrab(const DesktopWindow& window);
// Waits until the window's settled picture differs from before (what a click
// changed has been painted), or the time-out.
void waitForChange(const DesktopWindow& window, const QImage& before);

// The rows of a query on the message store of the account signed in under
// home (read beside the running client), each row's columns joined by "|".
QStringList storedRows(const QString& home, const QString& sql);

// One installed client with a home of its own, run as a process on the display.
class Client {
public:
    explicit Client(const ovtest::TempDir& program) : m_program(program) {}
    ~Client();

    // Programs in folder come before the system's (stand-ins for helpers).
    void putOnPath(const QString& folder) { m_path = folder; }
    // The program is started by launcher (a program and its arguments; the
    // client's path follows them), which ends by running it in its place.
    void startThrough(const QStringList& launcher) { m_launcher = launcher; }
    // Its output (standard output and error) goes to the file, not the test's.
    void logTo(const QString& file) { m_log = file; }
    void start();
    QString home() const { return QString::fromStdString(m_home.path()); }
    // Asks the program to end as a logout does (SIGTERM); true when it ended
    // by itself with exit code 0.
    bool terminate();
    // The test runs no event loop: the wait takes in the process's end.
    bool running();
    qint64 processId() const { return m_process.processId(); }
    // The processor time (ms) the program has used so far, all its threads.
    qint64 cpuMs() const;
    // The times its main (GUI) thread went to sleep and was woken, so far.
    qint64 guiWakeups() const;

    // Types the account and password into the login window and clicks "登 录".
    void signIn(const DesktopWindow& logIn, const QString& account, const QString& password);
    // A picture of the window for review, which must show something; a
    // window just mapped may not have painted yet.
    static void keep(const DesktopWindow& window, const QString& name);

private:
    const ovtest::TempDir& m_program;
    ovtest::TempDir m_home;
    QString m_path;
    QStringList m_launcher;
    QString m_log;
    QProcess m_process;
};

// Waits for the windows a first sign-in opens beside the main window (the
// what's-new window and, for an account with unread messages, the unread
// reminder) and closes them, so that it stands alone; another client's
// windows of those titles are left alone.
void closeFirstSignInWindows(const DesktopWindow& main, bool withReminder = true);
// Types the path into the file dialog that the last click opened and takes it.
void chooseInFileDialog(const QString& path);

// The development server for each test, and the program installed for it.
class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override;

    // 李娜 signs in, then 张伟 in a second client beside her, each main window
    // left alone on the screen (see closeFirstSignInWindows); main is his
    // main window, linaMain (when asked for) hers.
    static void signInBoth(Client& lina, Client& zhang, DesktopWindow& main,
                           DesktopWindow* linaMain = nullptr);
    // The client starts and the account signs in alone; main is its main window.
    static void signInAlone(Client& client, const QString& account, DesktopWindow& main);

    ovtest::TempDir m_program;
    ovtest::TempDir m_state;
    std::unique_ptr<ovtest::DevServerProcess> m_server;
};

} // namespace e2e
